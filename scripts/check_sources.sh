#!/usr/bin/env bash
# Source rules that a compiler does not check: only src/platform talks to SDL and the libraries
# under it, src/core includes no other room, nothing below src/app includes it, messages begin with
# the program's name, no expression draws twice from the random generator, and the code keeps one
# format.
#   scripts/check_sources.sh [SOURCE_ROOT]
set -u
here=$(cd "$(dirname "$0")" && pwd)
cd "${1:-$here/..}"
status=0
sdl=$(grep -rnE '#\s*include\s*[<"](SDL|fluidsynth|X11/|enet/)' src --include='*.h' --include='*.cpp' | grep -v '^src/platform/')
if [ -n "$sdl" ]; then
  echo "SDL or a library under it is included outside src/platform:"; echo "$sdl"; status=1
fi
# The core is the bottom room: it needs no machine, so it includes no header of the platform (nor
# of any other room).
core=$(grep -rnE '#\s*include\s*"[a-z_]+/' src/core --include='*.h' --include='*.cpp' | grep -vE '#\s*include\s*"core/')
if [ -n "$core" ]; then
  echo "src/core includes another room's header:"; echo "$core"; status=1
fi
# The game's rooms never reach up into the application shell that composes them.
app=$(grep -rnE '#\s*include\s*"app/' src --include='*.h' --include='*.cpp' | grep -v '^src/app/')
if [ -n "$app" ]; then
  echo "src/app is included from below it:"; echo "$app"; status=1
fi
# A message on the terminal begins "zepa: ", the program's name as a Unix tool gives it; "Zepa",
# the window's and the message box's title, starts none.
prefix=$(grep -rnE '"Zepa:|kAppTitle\) *\+ *": ' src tools --include='*.h' --include='*.cpp')
if [ -n "$prefix" ]; then
  echo "A message begins other than \"zepa: \":"; echo "$prefix"; status=1
fi
# Two draws in one expression or argument list come in an order C++ leaves open, and the order of
# the draws is part of the game (scripts/random_draws.pl says what counts as a draw).
folders=()
for folder in src tools bench; do [ -d "$folder" ] && folders+=("$folder"); done
draws=$(find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 perl "$here/random_draws.pl")
if [ -n "$draws" ]; then
  echo "Two random draws in one expression (draw each into a named local, in the game's order):"; echo "$draws"; status=1
fi
# Formatting follows .clang-format. Other releases of clang-format lay some lines out differently,
# so the check runs with the release the style was settled with.
if command -v clang-format >/dev/null && clang-format --version | grep -q 'version 14\.'; then
  # One clang-format run over the whole tree; it names each file it would change.
  unformatted=$(git ls-files -z 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' \
    'bench/*.h' | xargs -0 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
  if [ -n "$unformatted" ]; then
    echo "Not formatted (run clang-format -i on them):"; echo "$unformatted"; status=1
  fi
else
  echo "clang-format 14 not found: formatting not checked"
fi
[ $status -eq 0 ] && echo "source rules: 1 passed, 0 failed" || echo "source rules: 0 passed, 1 failed"
exit $status
