# The canvas of the web page, with no graphics or font library: shapes from
# br_pixels, text from a glyph atlas (see web_assets.cmake).
add_library(br_soft_canvas STATIC
  ${BR_SRC}/render/soft/soft_canvas.cpp
  ${BR_SRC}/render/soft/glyph_atlas.cpp
  ${BR_SRC}/render/soft/text_catalogue.cpp)
target_link_libraries(br_soft_canvas PUBLIC br_render br_pixels br_game)
