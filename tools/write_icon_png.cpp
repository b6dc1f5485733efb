// Writes the window icon as a PNG file, for the desktop's menus.
#include <cairo.h>

#include <cstdio>
#include <cstring>

#include "app/desktop/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, br::kIconSize, br::kIconSize);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Every pixel is either opaque or clear, so ARGB needs no premultiplying.
  const auto argb = br::WindowIconArgb();
  for (int y = 0; y < br::kIconSize; ++y)
    std::memcpy(data + y * stride, &argb[static_cast<size_t>(y * br::kIconSize)], br::kIconSize * 4);
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "br_write_icon: cannot write %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
