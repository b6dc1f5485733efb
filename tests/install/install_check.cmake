# Installs the build under DESTDIR, as a packager would, and checks the tree
# file by file: the game, its man page, menu entry, metainfo and icons, and
# nothing else; the replay runner and its man page only as their own
# component (or by default under BR_INSTALL_REPLAY).
#   cmake -DBUILD_DIR=... -DSCRATCH=... [-DINSTALL_REPLAY=ON] -P install_check.cmake
set(game_files
  usr/games/beatrecall
  usr/share/applications/beatrecall.desktop
  usr/share/doc/beatrecall/changelog.gz
  usr/share/doc/beatrecall/copyright
  usr/share/icons/hicolor/128x128/apps/beatrecall.png
  usr/share/icons/hicolor/256x256/apps/beatrecall.png
  usr/share/icons/hicolor/32x32/apps/beatrecall.png
  usr/share/icons/hicolor/64x64/apps/beatrecall.png
  usr/share/man/man6/beatrecall.6.gz
  usr/share/metainfo/org.beatrecall.beatrecall.metainfo.xml)
set(replay_files
  usr/bin/beatrecall-replay
  usr/share/man/man1/beatrecall-replay.1.gz)

# Installs into SCRATCH/name (extra arguments go to cmake --install) and
# fails unless the tree holds exactly the files listed in the variable want.
function(check_tree name want)
  set(root ${SCRATCH}/${name})
  # Under a Debian 13 user's umask: the modes must not follow it.
  execute_process(COMMAND sh -c "umask 0002 && exec \"$0\" \"$@\"" ${CMAKE_COMMAND} -E env DESTDIR=${root}
                          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr ${ARGN}
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed: ${status}")
  endif()
  # Folders and programs 0755, the other files 0644.
  execute_process(COMMAND find ${root}/usr -printf "%m %y %P\\n" OUTPUT_VARIABLE modes)
  string(REGEX MATCHALL "[0-7]+ [a-z] [^\n]*" entries "${modes}")
  foreach(e ${entries})
    if(e MATCHES "^755 d " OR e MATCHES "^755 f (games|bin)/" OR e MATCHES "^644 f (share)/")
      continue()
    endif()
    message(FATAL_ERROR "${name}: mode and path: ${e}")
  endforeach()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(SORT found)
  set(expected ${${want}})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "${name} install tree:\n  ${found_text}\nexpected:\n  ${expected_text}")
  endif()
  message(STATUS "${name}: ${found}")
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
set(default_files ${game_files})
if(INSTALL_REPLAY)
  list(APPEND default_files ${replay_files})
endif()
check_tree(default default_files)
check_tree(replay replay_files --component replay)

set(root ${SCRATCH}/default)
execute_process(COMMAND ${root}/usr/games/beatrecall --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^beatrecall [0-9]")
  message(FATAL_ERROR "the installed game's --version: ${status} ${version}")
endif()

file(READ ${root}/usr/share/applications/beatrecall.desktop entry)
foreach(line "Exec=/usr/games/beatrecall --user-data --scale auto" "Icon=beatrecall" "Type=Application"
             "Name[ja]=" "Comment[ja]=" "Keywords=")
  string(FIND "${entry}" "\n${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the menu entry lacks ${line}")
  endif()
endforeach()
file(READ ${root}/usr/share/metainfo/org.beatrecall.beatrecall.metainfo.xml metainfo)
string(FIND "${metainfo}" "<launchable type=\"desktop-id\">beatrecall.desktop</launchable>" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the metainfo does not launch the installed menu entry")
endif()
foreach(page man6/beatrecall.6.gz ../doc/beatrecall/changelog.gz)
  execute_process(COMMAND gzip -t ${root}/usr/share/man/${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${page} is not a whole gzip file")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
