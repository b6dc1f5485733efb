# The plain pixel work both canvases share: boxes, rings, slanted lines and glyph masks on
# the image, with no graphics library under it, so it builds for the web too.
add_library(br_pixels STATIC
  ${BR_SRC}/render/pixels/pixel_ops.cpp
  ${BR_SRC}/render/pixels/shape_pixels.cpp
  ${BR_SRC}/render/pixels/line_raster.cpp)
target_link_libraries(br_pixels PUBLIC br_render br_game)
