#!/usr/bin/env bash
# scripts/check_sources.sh on a small tree of its own: each line of the table below, alone in a
# source file (formatted first), is flagged by the rule it names, or passes every rule ("-").
#   check_sources_test.sh CHECK_SOURCES
set -uo pipefail
check=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zepa-sources.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# FILE|the start of the rule's report, or - when it passes|the line
while IFS='|' read -r file rule line; do
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/src" "$tree/tools" "$tree/$(dirname "$file")"
  cp "$(dirname "$check")/../.clang-format" "$tree/"
  printf '%s\n' "$line" >"$tree/$file"
  # Laid out as the style wants, so that only the rule under test can flag it.
  command -v clang-format >/dev/null && clang-format -i "$tree/$file"
  (cd "$tree" && git init -q && git add -A)
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ "$rule" = - ]; then
    [ $status -eq 0 ] || fail "$file: '$line' was flagged: $out"
  else
    [ $status -ne 0 ] && grep -qF "$rule" <<<"$out" || fail "$file: '$line' was not flagged as '$rule': $out"
  fi
done <<'CASES'
src/app/a.cpp|A message begins other than|void F(Host& host) { host.WriteError(std::string(kAppTitle) + ": " + text); }
src/app/a.cpp|A message begins other than|void F() { std::fprintf(stderr, "Zepa: %s\n", "x"); }
tools/t/a.cpp|A message begins other than|const char* kLine = "Zepa: cannot start";
src/app/a.cpp|-|void F(Host& host) { host.WriteError("zepa: " + text); }
src/app/a.cpp|-|void F(Host& host) { host.ShowMessageBox(text, kAppTitle); }
src/game/match/a.cpp|Two random draws in one expression|const double r = random.Next() + random.Next();
src/game/match/a.cpp|Two random draws in one expression|Place(random.Next(), m.random.NextBits());
bench/a.cpp|Two random draws in one expression|const int total = DrawTower(g, random, 1) + DrawTower(g, random, 2);
tools/t/a.cpp|Two random draws in one expression|Point p{rng.Next(), rng.Next()};
src/game/match/a.cpp|-|const double r1 = random.Next();
src/game/match/a.cpp|-|Spend(random, random.Next());
src/game/match/a.cpp|-|const double q = fast ? random.Next() : 0.5 * random.Next();
src/game/match/a.cpp|-|void Draw(Graphics& g, Random& random, int k) { DrawTower(g, random, k); }
src/game/match/a.cpp|-|const bool both = Roll(random) > 0.5 && Roll(random) > 0.5;
src/game/match/a.cpp|-|Note("random.Next() + random.Next()");  // random.Next() random.Next()
src/game/a.cpp|SDL or a library under it is included outside src/platform|#include <SDL.h>
src/core/a.cpp|SDL or a library under it is included outside src/platform|#include <fluidsynth.h>
src/platform/a.cpp|-|#include <SDL.h>
src/platform/a.cpp|-|#include <fluidsynth.h>
src/core/a.cpp|src/core includes another room's header|#include "platform/host.h"
src/core/a.h|src/core includes another room's header|#include "graphics/graphics.h"
src/core/a.cpp|-|#include "core/picture.h"
src/game/a.h|src/app is included from below it|#include "app/program.h"
CASES

[ $failures -eq 0 ] && echo "PASS (check_sources)"
[ $failures -eq 0 ]
