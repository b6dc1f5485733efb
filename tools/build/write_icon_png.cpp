// Writes the window icon as a PNG file for the desktop's menus, at 32 x 32 or
// a whole multiple of it, each pixel of the art an N x N block. With a colour
// after the size, the maskable form of the web page's manifest: the art at the
// largest whole enlargement inside the mask's safe circle (a radius of 40 %
// of the side), centred on that opaque colour.
//   br_write_icon OUTPUT.png [SIZE [RRGGBB]]
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktop/window_icon.h"

int main(int argc, char** argv) {
  const int size = argc >= 3 ? std::atoi(argv[2]) : br::kIconSize;
  const bool maskable = argc == 4;
  char* colour_end = nullptr;
  const uint32_t background =
      maskable ? 0xff000000u | static_cast<uint32_t>(std::strtoul(argv[3], &colour_end, 16)) : 0;
  if (argc < 2 || argc > 4 || size < br::kIconSize || (!maskable && size % br::kIconSize != 0) ||
      (maskable && (std::strlen(argv[3]) != 6 || *colour_end != '\0'))) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE, a multiple of %d [RRGGBB, maskable on that colour]]\n",
                 argv[0], br::kIconSize);
    return 2;
  }
  // The art's square fits the safe circle when half its diagonal does:
  // side <= 0.8 * size / sqrt(2), that is side^2 <= 0.32 * size^2.
  int n = size / br::kIconSize;
  if (maskable) {
    n = 1;
    while (static_cast<long>(n + 1) * br::kIconSize * (n + 1) * br::kIconSize * 100 <=
           32L * size * size)
      ++n;
  }
  const int art = n * br::kIconSize;
  const int margin = (size - art) / 2;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Every pixel is either opaque or clear, so ARGB needs no premultiplying.
  const auto argb = br::WindowIconArgb();
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < size; ++x) {
      const int ax = x - margin, ay = y - margin;
      const uint32_t pixel = ax >= 0 && ay >= 0 && ax < art && ay < art
                                 ? argb[static_cast<size_t>((ay / n) * br::kIconSize + ax / n)]
                                 : 0;
      row[x] = maskable && pixel == 0 ? background : pixel;
    }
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
