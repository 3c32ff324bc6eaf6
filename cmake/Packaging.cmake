# Installing Zepa like any other desktop game, and its Debian package.
#
# Layout under the prefix: bin/zepa, the pictures in share/zepa/ (the game looks there relative to
# its own executable), and the desktop entry, the AppStream metainfo and the icons under one
# application id. Every destination is relative, so CMAKE_INSTALL_PREFIX and DESTDIR decide where.

set(ZEPA_APP_ID io.github.zepa.Zepa)

# The game finds its installed pictures at <folder of the executable>/../share/zepa/, so bin/ and
# share/ must be siblings.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(FATAL_ERROR "Zepa looks for its pictures in ../share/zepa/ beside its executable: keep "
                      "CMAKE_INSTALL_BINDIR=bin and CMAKE_INSTALL_DATADIR=share (got "
                      "'${CMAKE_INSTALL_BINDIR}' and '${CMAKE_INSTALL_DATADIR}'); change the prefix instead.")
endif()

# The tune and the effects are found the same way as the pictures.
file(GLOB ZEPA_EFFECT_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/sfx_*.wav)
install(FILES ${PROJECT_SOURCE_DIR}/assets/chr.bmp ${PROJECT_SOURCE_DIR}/assets/back.bmp
              ${PROJECT_SOURCE_DIR}/assets/icon.bmp ${PROJECT_SOURCE_DIR}/assets/music002.Mid ${ZEPA_EFFECT_FILES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zepa)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZEPA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZEPA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/zepa-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZEPA_APP_ID}.png)
endforeach()

# The Debian package: `cpack -G DEB` in the build folder, after building. Its dependencies are
# worked out from the executable by dpkg-shlibdeps (needs dpkg-dev and file).
#
# Packaging (and the install target) takes what is built and builds nothing itself, so packaging
# a tested build never rebuilds it under the tests' feet.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(ZEPA_MAINTAINER "The Zepa developers <zepa@example.org>" CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zepa)
set(CPACK_PACKAGE_VENDOR "The Zepa developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duel of two towers for one or two players")
set(CPACK_PACKAGE_DESCRIPTION
    "Zepa is a small fullscreen arcade game. Each player owns a tower of units at\n\
one edge of the screen, thrusts a unit up and fires across from its height; a\n\
hit moves the struck unit onto the shooter's tower, and whoever loses the last\n\
unit loses. Play against the computer or against a friend on the same\n\
keyboard, with joysticks or gamepads.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEPA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The mixer library comes in through shlibdeps; the tune needs a General MIDI soundfont, which the
# game does without (silently for the music, with one line saying so) when none is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm | musescore-general-soundfont")
include(CPack)
