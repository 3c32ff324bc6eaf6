#!/usr/bin/env bash
# Source rules that a compiler does not check: only src/platform talks to SDL, and the code
# speaks in the game's own words.
set -u
cd "$(dirname "$0")/.."
status=0
sdl=$(grep -rnE '#\s*include\s*[<"]SDL' src --include='*.h' --include='*.cpp' | grep -v '^src/platform/')
if [ -n "$sdl" ]; then
  echo "SDL is included outside src/platform:"; echo "$sdl"; status=1
fi
refs=$(grep -rnIiE 'Part [0-9]+\.[0-9]+|specification|\bper spec\b|\bthe spec\b|spec\.md' src tests tools bench 2>/dev/null)
if [ -n "$refs" ]; then
  echo "References to outside documents in the code:"; echo "$refs"; status=1
fi
[ $status -eq 0 ] && echo "source rules: 1 passed, 0 failed" || echo "source rules: 0 passed, 1 failed"
exit $status
