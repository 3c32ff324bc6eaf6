# Installing Zepa like any other desktop game, and its Debian package.
#
# Layout under the prefix: bin/zepa, the pictures in share/zepa/ (the game looks there relative to
# its own executable), the desktop entry, the AppStream metainfo and the icons under one
# application id, the manual page in share/man/man6/ and the licence in share/doc/zepa/. Every
# destination is relative, so CMAKE_INSTALL_PREFIX and DESTDIR decide where. The Debian package
# moves the executable to games/, as Debian's policy wants of games.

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
# The release that the manual page, the Debian changelog and the metainfo name.
set(ZEPA_RELEASE_DATE 2026-12-18)
set(ZEPA_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")
set(ZEPA_HOMEPAGE https://github.com/zepa/zepa)
# A placeholder that is plainly nobody's mailbox (.invalid never resolves); distributors set theirs.
set(ZEPA_MAINTAINER "Zepa developers <zepa-developers@example.invalid>" CACHE STRING
    "Maintainer named in the Debian package")

# The manual page and the Debian documents are filled in at configure time and compressed the
# way Debian wants them (gzip -9n: no name, no time stamp, the same bytes every build).
set(ZEPA_DOC_BUILD ${CMAKE_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/zepa.6.in ${ZEPA_DOC_BUILD}/zepa.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${ZEPA_DOC_BUILD}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${ZEPA_DOC_BUILD}/changelog @ONLY)
find_program(ZEPA_GZIP gzip REQUIRED)
foreach(doc zepa.6 changelog)
  add_custom_command(OUTPUT ${ZEPA_DOC_BUILD}/${doc}.gz
    COMMAND ${ZEPA_GZIP} -9nf -k ${ZEPA_DOC_BUILD}/${doc}
    DEPENDS ${ZEPA_DOC_BUILD}/${doc} VERBATIM)
endforeach()
add_custom_target(zepa_docs ALL DEPENDS ${ZEPA_DOC_BUILD}/zepa.6.gz ${ZEPA_DOC_BUILD}/changelog.gz)
# Whatever builds the game builds these too, so a tree made only to play in (play.sh builds the
# game alone) can still be installed and packaged.
add_dependencies(zepa zepa_docs)
install(FILES ${ZEPA_DOC_BUILD}/zepa.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ZEPA_DOC_BUILD}/copyright ${ZEPA_DOC_BUILD}/changelog.gz ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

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

# Debian keeps games in /usr/games (which shares /usr/share with /usr/bin, so the pictures are
# still found at ../share/zepa/) and wants no second copy of the licence beside the copyright file.
install(CODE [[
  if(ZEPA_DEBIAN_LAYOUT)
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${root}/games")
    file(RENAME "${root}/bin/zepa" "${root}/games/zepa")
    file(GLOB left "${root}/bin/*")
    if(NOT left)
      file(REMOVE_RECURSE "${root}/bin")
    endif()
    file(REMOVE "${root}/share/doc/zepa/LICENSE")
  endif()
]])
set(CPACK_CUSTOM_INSTALL_VARIABLES ZEPA_DEBIAN_LAYOUT=TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zepa)
set(CPACK_PACKAGE_VENDOR "Zepa developers")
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZEPA_HOMEPAGE})
# The mixer library comes in through shlibdeps; the tune needs a General MIDI soundfont, which the
# game does without (silently for the music, with one line saying so) when none is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm | musescore-general-soundfont")
include(CPack)
