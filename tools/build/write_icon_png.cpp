// Writes the window icon as a PNG file for the desktop's menus, at 32 x 32 or
// a whole multiple of it, each pixel of the art an N x N block.
//   br_write_icon OUTPUT.png [SIZE]
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktop/window_icon.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[2]) : br::kIconSize;
  if (argc < 2 || argc > 3 || size < br::kIconSize || size % br::kIconSize != 0) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE, a multiple of %d]\n", argv[0], br::kIconSize);
    return 2;
  }
  const int n = size / br::kIconSize;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Every pixel is either opaque or clear, so ARGB needs no premultiplying.
  const auto argb = br::WindowIconArgb();
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < size; ++x)
      row[x] = argb[static_cast<size_t>((y / n) * br::kIconSize + x / n)];
  }
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "br_write_icon: cannot write %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
