# The canvas of the web page, with no graphics or font library: shapes from
# br_pixels, text from a glyph atlas that the desktop's text painter writes at
# build time (br_glyph_atlas, into web-assets/glyphs.bin).
add_library(br_soft_canvas STATIC
  ${BR_SRC}/render/soft/soft_canvas.cpp
  ${BR_SRC}/render/soft/glyph_atlas.cpp
  ${BR_SRC}/render/soft/text_catalogue.cpp)
target_link_libraries(br_soft_canvas PUBLIC br_render br_pixels br_game)

option(BR_WEB_ASSETS "Write the web page's glyph atlas and soundfont" OFF)
if(NOT BUILD_TESTING AND NOT BR_WEB_ASSETS)
  return()
endif()

set(BR_WEB_ASSETS_DIR ${CMAKE_BINARY_DIR}/web-assets)
add_executable(br_glyph_atlas ${BR_ROOT}/tools/gen/glyph_atlas.cpp)
target_link_libraries(br_glyph_atlas PRIVATE br_cairo br_soft_canvas)
add_custom_command(OUTPUT ${BR_WEB_ASSETS_DIR}/glyphs.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_WEB_ASSETS_DIR}
  COMMAND br_glyph_atlas ${BR_WEB_ASSETS_DIR}/glyphs.bin
  DEPENDS br_glyph_atlas
  COMMENT "Writing the glyph atlas")
add_custom_target(br_web_glyphs ALL DEPENDS ${BR_WEB_ASSETS_DIR}/glyphs.bin)
