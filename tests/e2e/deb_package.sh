#!/usr/bin/env bash
# The Debian package: built by CPack with dependencies worked out from the executable, checked by
# lintian (no error, no warning; informational tags are listed), installed with apt-get, the
# installed game started under Xvfb until its menu shows and closed, and the package removed
# again. Needs root or password-free sudo; skipped (status 77) otherwise, and
# when a zepa package is already installed, so a player's own copy is left alone.
#   deb_package.sh BUILD_FOLDER REFERENCE_FOLDER ARTIFACT_ROOT
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
build=$1
refs=$2

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then sudo=(sudo -n); else echo "SKIP: needs root or password-free sudo"; exit 77; fi
fi
if dpkg-query -W -f='${Status}' zepa 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: a zepa package is installed on this machine already"
  exit 77
fi
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get lintian man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash test.sh installs dpkg-dev, file, lintian and man-db)"; exit 1; }
done

e2e_begin deb_package 240 "$3"

remove_package() {
  if dpkg-query -W -f='${Status}' zepa 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq zepa >/dev/null 2>&1 ||
      echo "could not remove the zepa package again"
  fi
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$E2E_WORK/deb" >"$E2E_WORK/cpack.log" 2>&1 ||
  e2e_fail "cpack failed: $(tail -n 20 "$E2E_WORK/cpack.log")"
debs=("$E2E_WORK"/deb/zepa_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || e2e_fail "cpack made no single zepa_*.deb: $(ls "$E2E_WORK/deb")"
deb=${debs[0]}
e2e_log "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libsdl2-2.0-0* ]] || e2e_fail "the package does not depend on SDL2's runtime: Depends: $depends"
[[ $depends == *libsdl2-mixer-2.0-0* ]] || e2e_fail "the package does not depend on SDL2_mixer's runtime: Depends: $depends"
[[ $depends == *libenet7* ]] || e2e_fail "the package does not depend on ENet's runtime: Depends: $depends"
[[ $(dpkg-deb -f "$deb" Recommends) == *timgm6mb-soundfont* ]] || e2e_fail "the package does not recommend a soundfont"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || e2e_fail "the package is not in section games"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
e2e_log "maintainer: $maintainer"

# Every tag lintian knows, pedantic and experimental ones included, is shown; errors and warnings
# fail the case.
lintian --pedantic --info --display-experimental --tag-display-limit 0 "$deb" >"$E2E_WORK/lintian.log" 2>&1
lintian_status=$?
grep -v "running with root privileges is not recommended" "$E2E_WORK/lintian.log" | sed 's/^/lintian: /'
[ $lintian_status -eq 0 ] || e2e_fail "lintian failed (status $lintian_status)"
grep -qE "^[EW]: " "$E2E_WORK/lintian.log" && e2e_fail "lintian reports errors or warnings: $(grep -E "^[EW]: " "$E2E_WORK/lintian.log")"
e2e_log "lintian: no errors, no warnings"

E2E_UNDO=remove_package
# apt-get wants a path that looks like a file, and a folder its sandbox user may read.
chmod 755 "$E2E_WORK" "$E2E_WORK/deb"
(cd "$E2E_WORK/deb" && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "./$(basename "$deb")") \
  >"$E2E_WORK/apt.log" 2>&1 || e2e_fail "apt-get install failed: $(tail -n 20 "$E2E_WORK/apt.log")"
listed=$(dpkg -L zepa)
for file in /usr/games/zepa /usr/share/zepa/chr.bmp /usr/share/zepa/back.bmp /usr/share/zepa/music002.Mid \
  /usr/share/zepa/sfx_shot1.wav \
  /usr/share/applications/io.github.zepa.Zepa.desktop /usr/share/metainfo/io.github.zepa.Zepa.metainfo.xml \
  /usr/share/icons/hicolor/256x256/apps/io.github.zepa.Zepa.png /usr/share/doc/zepa/copyright; do
  grep -qx "$file" <<<"$listed" || e2e_fail "the package does not install $file"
  [ -f "$file" ] || e2e_fail "$file is missing after the install"
done
# Slim machines tell dpkg to leave out manual pages and documents; the package must carry them.
contents=$(dpkg-deb -c "$deb")
for file in /usr/share/man/man6/zepa.6.gz /usr/share/doc/zepa/changelog.gz; do
  grep -q " \.$file\$" <<<"$contents" || e2e_fail "the package does not carry $file"
done
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net --explain /usr/share/metainfo/io.github.zepa.Zepa.metainfo.xml 2>&1) ||
    e2e_fail "appstreamcli refuses the installed metainfo: $out"
  grep -qE "^[EW]:" <<<"$out" && e2e_fail "appstreamcli warns about the installed metainfo: $out"
fi
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" /usr/share/doc/zepa/copyright ||
  e2e_fail "the copyright file is not in Debian's machine-readable format"
if [ -f /usr/share/man/man6/zepa.6.gz ]; then
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings zepa 2>&1 >/dev/null)
  [ -z "$out" ] || e2e_fail "man zepa warns: $out"
  MANWIDTH=80 man zepa 2>/dev/null | grep -q "zepa - a duel of two towers" || e2e_fail "man zepa does not show the game's page"
else
  e2e_log "dpkg left the manual page out on this machine: man zepa not tried"
fi

e2e_start_x
cd /
e2e_start_game /usr/games/zepa
e2e_wait_window
e2e_wait_for "the installed game's menu" "$refs/menu.ppm" 10 20 227x327+32+152
xdotool mousemove 320 240 click 1
e2e_expect_exit 0

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq zepa >"$E2E_WORK/apt.log" 2>&1 ||
  e2e_fail "apt-get remove failed: $(tail -n 20 "$E2E_WORK/apt.log")"
E2E_UNDO=
[ ! -e /usr/games/zepa ] || e2e_fail "/usr/games/zepa is still there after the package was removed"
[ ! -e /usr/share/zepa/chr.bmp ] || e2e_fail "/usr/share/zepa is still there after the package was removed"
e2e_pass
