# What `cmake --install` and `cpack -G DEB` put in place besides the programs:
# the menu entry, the AppStream metainfo, the icons and the man pages; and the
# tests of the installed tree, the .deb and the build without the tests.
set(BR_APP_ID org.beatrecall.beatrecall)

# Man pages and the changelog go compressed, as Debian keeps them.
find_program(BR_GZIP gzip REQUIRED)
foreach(page beatrecall.6 beatrecall-replay.1 debian/changelog)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${BR_GZIP} -9 -n -c ${BR_ROOT}/data/${page} > ${CMAKE_BINARY_DIR}/man/${name}.gz
    DEPENDS ${BR_ROOT}/data/${page}
    VERBATIM)
  list(APPEND BR_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${name}.gz)
endforeach()
add_custom_target(br_man ALL DEPENDS ${BR_MAN_PAGES})

install(FILES ${CMAKE_BINARY_DIR}/man/beatrecall.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${BR_ROOT}/data/debian/copyright ${CMAKE_BINARY_DIR}/man/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The menu entry names the game by its full path, as root's PATH lacks
# /usr/games. The prefix is known only when installing (cpack's /usr, or
# --prefix), so the entry is written then: made in the build folder, and
# installed from there as install(FILES) installs, so that its folder and its
# mode do not follow the umask or the checkout's mode of the .in file.
install(CODE "
  set(made \"${CMAKE_BINARY_DIR}/install-entry/beatrecall.desktop\")
  set(BR_GAME \"\${CMAKE_INSTALL_PREFIX}/games/beatrecall\")
  configure_file(${BR_ROOT}/data/beatrecall.desktop.in \"\${made}\" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"\${made}\")")
install(FILES ${BR_ROOT}/data/${BR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${BR_ICON_SIZES})
  install(FILES ${BR_ICON_DIR}/${size}/beatrecall.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package: the libraries' packages found from the binary, plus the
# Japanese font the screens are drawn in and a General MIDI soundfont.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME beatrecall)
set(CPACK_PACKAGE_VENDOR "The Beatrecall project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rhythm game: hear a pattern, then play it back by heart")
set(CPACK_PACKAGE_DESCRIPTION
    "A small rhythm game for one player at the keyboard. Over a steady metronome\n"
    "the game plays a pattern of notes. You answer each note with Space, F or J\n"
    "at its moment and are judged on your timing. Two recall modes, where the\n"
    "pattern is played first and answered by heart, and an input mode.")
# The lines as one text: a list of them would be joined with semicolons.
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://beatrecall.org/)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Beatrecall maintainers <maintainers@beatrecall.org>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads these itself, so shlibdeps cannot see them: on Wayland the picture
# goes through GL (Mesa's software one where there is no GPU), and the title
# bar with its close button is drawn by a libdecor plugin. No font: the
# game's letters are drawn at build time and come inside it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fluid-soundfont-gm | sf2-soundfont-gm | sf3-soundfont-gm, "
    "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1, libegl1, libgl1, libgl1-mesa-dri")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DEPENDS ${CPACK_DEBIAN_PACKAGE_DEPENDS})
include(CPack)
