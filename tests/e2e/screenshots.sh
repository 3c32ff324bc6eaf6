#!/usr/bin/env bash
# The README's screenshots: our PNG files decode, with ImageMagick, to exactly the pixels the
# headless host rendered, and the ones in docs/ are what the game draws today.
#   screenshots.sh RENDER_TOOL ASSETS_FOLDER DOCS_FOLDER
set -uo pipefail
tool=$1
assets=$2
docs=$3
command -v compare >/dev/null || { echo "FAIL: compare is missing (bash test.sh installs imagemagick)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zepa-screenshots.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$tool" "$assets" "$work" --ppm >/dev/null || { echo "FAIL: $tool failed"; exit 1; }
status=0
for name in menu match stock burst; do
  fresh=$work/screenshot-$name
  different=$(compare -metric AE "$fresh.png" "$fresh.ppm" null: 2>&1)
  if [ "$different" != 0 ]; then
    echo "FAIL: screenshot-$name.png does not decode to the rendered pixels: $different"
    status=1
  fi
  different=$(compare -metric AE "$docs/screenshot-$name.png" "$fresh.ppm" null: 2>&1)
  if [ "$different" != 0 ]; then
    echo "FAIL: docs/screenshot-$name.png is out of date ($different pixels differ);" \
      "run: cmake --build <build folder> --target render_screens"
    status=1
  fi
done
[ $status -eq 0 ] && echo "screenshots: menu, match, stock and burst decode exactly and are up to date"
exit $status
