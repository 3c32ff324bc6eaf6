#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their own validators, where those are
# installed (desktop-file-utils, appstream); skipped (status 77) when neither is.
#   packaging_files.sh PACKAGING_FOLDER
set -uo pipefail
folder=$1
app_id=io.github.zepa.Zepa
status=0
ran=0
if command -v desktop-file-validate >/dev/null; then
  ran=1
  out=$(desktop-file-validate "$folder/$app_id.desktop" 2>&1) || status=1
  # Hints are advice; warnings and errors are not.
  if grep -qE "(error|warning):" <<<"$out"; then status=1; fi
  echo "desktop-file-validate: ${out:-no remarks}"
fi
if command -v appstreamcli >/dev/null; then
  ran=1
  appstreamcli validate --no-net "$folder/$app_id.metainfo.xml" || status=1
fi
if [ $ran -eq 0 ]; then
  echo "SKIP: neither desktop-file-validate nor appstreamcli is installed"
  exit 77
fi
exit $status
