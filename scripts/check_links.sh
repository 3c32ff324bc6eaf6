#!/usr/bin/env bash
# Link rules that the build alone does not keep: the shipped game holds no code of the headless
# host, and the core calls nothing of SDL or the libraries under it.
# Usage: check_links.sh GAME_EXECUTABLE CORE_LIBRARY
set -u
game=$1
core=$2
status=0
symbols=$(nm -C "$game" 2>&1)
# A stripped game would pass the first rule without being looked at.
if ! grep -q 'zepa::RunGame' <<<"$symbols"; then
  echo "no symbols to check in $game"; status=1
fi
headless=$(grep -E 'zepa::Headless' <<<"$symbols" | head -n 5)
if [ -n "$headless" ]; then
  echo "the game links the headless host:"; echo "$headless"; status=1
fi
outside=$(nm -u "$core" | grep -E ' (SDL_|Mix_|fluid_|X[A-Z][a-z]|enet_)' | sort -u | head -n 5)
if [ -n "$outside" ]; then
  echo "the core calls a library under the platform:"; echo "$outside"; status=1
fi
[ $status -eq 0 ] && echo "link rules: 1 passed, 0 failed" || echo "link rules: 0 passed, 1 failed"
exit $status
