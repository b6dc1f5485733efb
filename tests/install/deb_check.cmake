# Makes the Debian package with cpack, then reads it as dpkg would: its
# dependencies, its maintainer, its file list, and the game unpacked from it.
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DVERSION=... -P deb_check.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
if(NOT CMAKE_CPACK_COMMAND)
  set(CMAKE_CPACK_COMMAND cpack)
endif()
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${SCRATCH} --config ${BUILD_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed: ${status}\n${out}")
endif()
file(GLOB debs ${SCRATCH}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${SCRATCH}, found: ${debs}")
endif()

function(field name out)
  execute_process(COMMAND dpkg-deb -f ${debs} ${name} OUTPUT_VARIABLE value RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f ${name} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

field(Package package)
field(Version version)
field(Depends depends)
field(Maintainer maintainer)
field(Section section)
message(STATUS "Depends: ${depends}")
if(NOT package STREQUAL "beatrecall" OR NOT version STREQUAL "${VERSION}" OR NOT section STREQUAL "games")
  message(FATAL_ERROR "package ${package} ${version} in ${section}")
endif()
# shlibdeps found the libraries from the binary; the soundfont is data the
# game needs that no binary links, and SDL loads the Wayland window's GL and
# its title bar's plugin itself.
foreach(dep "libc6" "libsdl2-2.0-0" "libfluidsynth3"
            "fluid-soundfont-gm | sf2-soundfont-gm | sf3-soundfont-gm"
            "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1" "libegl1" "libgl1-mesa-dri")
  string(FIND "${depends}" "${dep}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Depends lacks ${dep}: ${depends}")
  endif()
endforeach()
# The texts are drawn at build time: no font engine and no font at run time.
string(REGEX REPLACE "[ ]*\\([^)]*\\)" "" names "${depends}")
string(REGEX REPLACE "[ ]*[,|][ ]*" ";" names "${names}")
foreach(name ${names})
  if(name MATCHES "^(libcairo2|libpango.*|libharfbuzz.*|libfontconfig.*|libfreetype.*|fonts-.*)$")
    message(FATAL_ERROR "Depends names ${name}, which the game no longer needs: ${depends}")
  endif()
endforeach()
if(NOT maintainer MATCHES "^Beatrecall maintainers <[^>]+@[^>]+>$")
  message(FATAL_ERROR "Maintainer is not the project's contact: ${maintainer}")
endif()

# Every file in its place and nothing more (directories aside).
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" files "${listing}")
string(REPLACE "\n" "" files "${files}")
list(SORT files)
set(expected
  ./usr/games/beatrecall
  ./usr/share/applications/beatrecall.desktop
  ./usr/share/doc/beatrecall/changelog.gz
  ./usr/share/doc/beatrecall/copyright
  ./usr/share/icons/hicolor/128x128/apps/beatrecall.png
  ./usr/share/icons/hicolor/256x256/apps/beatrecall.png
  ./usr/share/icons/hicolor/32x32/apps/beatrecall.png
  ./usr/share/icons/hicolor/64x64/apps/beatrecall.png
  ./usr/share/man/man6/beatrecall.6.gz
  ./usr/share/metainfo/org.beatrecall.beatrecall.metainfo.xml)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the .deb holds:\n${listing}")
endif()

execute_process(COMMAND dpkg-deb -x ${debs} ${SCRATCH}/root RESULT_VARIABLE status)
execute_process(COMMAND ${SCRATCH}/root/usr/games/beatrecall --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "beatrecall ${VERSION}\n")
  message(FATAL_ERROR "the unpacked game's --version: ${status} '${out}' ${err}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
