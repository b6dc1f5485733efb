# What the build makes besides the programs: the icons for the menus and
# software centres, and the web page's glyph atlas and soundfont.

# The icon as PNGs, drawn from the desktop platform's own table: the 32 x 32
# art and its whole-pixel enlargements.
add_executable(br_write_icon ${BR_ROOT}/tools/build/write_icon_png.cpp)
target_link_libraries(br_write_icon PRIVATE br_desktop PkgConfig::PANGOCAIRO)
set(BR_ICON_SIZES 32 64 128 256)
set(BR_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
foreach(size ${BR_ICON_SIZES})
  set(png ${BR_ICON_DIR}/${size}/beatrecall.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_ICON_DIR}/${size}
    COMMAND br_write_icon ${png} ${size}
    DEPENDS br_write_icon
    COMMENT "Drawing the ${size} x ${size} icon")
  list(APPEND BR_ICON_PNGS ${png})
endforeach()
add_custom_target(br_icon ALL DEPENDS ${BR_ICON_PNGS})

# The web page's assets: the glyph atlas written by the desktop's text
# painter, and the soundfont cut to what the game plays.
option(BR_WEB_ASSETS "Write the web page's glyph atlas and soundfont" OFF)
if(NOT BUILD_TESTING AND NOT BR_WEB_ASSETS)
  return()
endif()
set(BR_WEB_ASSETS_DIR ${CMAKE_BINARY_DIR}/web-assets)
add_executable(br_glyph_atlas ${BR_ROOT}/tools/gen/glyph_atlas.cpp)
target_link_libraries(br_glyph_atlas PRIVATE br_cairo br_soft_canvas)
add_custom_command(OUTPUT ${BR_WEB_ASSETS_DIR}/glyphs.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_WEB_ASSETS_DIR}
  # In a sanitized build the generator meets fontconfig's own leaks at exit,
  # which the test runs suppress the same way.
  COMMAND ${CMAKE_COMMAND} -E env
          "LSAN_OPTIONS=suppressions=${BR_ROOT}/tools/check/lsan.supp:print_suppressions=0"
          $<TARGET_FILE:br_glyph_atlas> ${BR_WEB_ASSETS_DIR}/glyphs.bin
  DEPENDS br_glyph_atlas
  COMMENT "Writing the glyph atlas")
add_custom_target(br_web_glyphs ALL DEPENDS ${BR_WEB_ASSETS_DIR}/glyphs.bin)

# Debian's General MIDI soundfont cut to the presets and keys of the MIDI
# catalogue, with its licence beside it.
if(NOT Python3_Interpreter_FOUND)
  message(FATAL_ERROR "The web page's soundfont is cut by a Python 3 script: install python3")
endif()
set(BR_FULL_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2 CACHE FILEPATH
    "The General MIDI soundfont the web page's soundfont is cut from")
set(BR_SOUNDFONT_COPYRIGHT /usr/share/doc/fluid-soundfont-gm/copyright)
set(BR_CUT_SOUNDFONT ${BR_WEB_ASSETS_DIR}/beatrecall-gm.sf2)
if(EXISTS ${BR_FULL_SOUNDFONT} AND EXISTS ${BR_SOUNDFONT_COPYRIGHT})
  add_custom_command(OUTPUT ${BR_CUT_SOUNDFONT} ${BR_CUT_SOUNDFONT}.LICENSE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_WEB_ASSETS_DIR}
    COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/gen/cut_soundfont.py
            ${BR_SRC}/sound/midi_catalogue.h ${BR_FULL_SOUNDFONT} ${BR_CUT_SOUNDFONT}
            ${BR_SOUNDFONT_COPYRIGHT}
    DEPENDS ${BR_ROOT}/tools/gen/cut_soundfont.py ${BR_SRC}/sound/midi_catalogue.h
            ${BR_FULL_SOUNDFONT}
    COMMENT "Cutting the web page's soundfont")
  add_custom_target(br_web_soundfont ALL DEPENDS ${BR_CUT_SOUNDFONT})
else()
  message(STATUS "No ${BR_FULL_SOUNDFONT} (package fluid-soundfont-gm): no web soundfont")
endif()

# The web page's icons, from the same table: the favicon, the manifest's 192
# and 512 px enlargements, and its maskable form on the page's background.
set(BR_WEB_ICONS)
foreach(icon "favicon-32.png;32;" "icon-192.png;192;" "icon-512.png;512;" "icon-maskable-512.png;512;202020")
  list(GET icon 0 name)
  list(GET icon 1 size)
  list(GET icon 2 colour)
  add_custom_command(OUTPUT ${BR_WEB_ASSETS_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_WEB_ASSETS_DIR}
    COMMAND br_write_icon ${BR_WEB_ASSETS_DIR}/${name} ${size} ${colour}
    DEPENDS br_write_icon
    COMMENT "Drawing the web page's ${name}")
  list(APPEND BR_WEB_ICONS ${BR_WEB_ASSETS_DIR}/${name})
endforeach()
add_custom_target(br_web_icons ALL DEPENDS ${BR_WEB_ICONS})
