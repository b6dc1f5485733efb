// Enlarges a PNG by a whole factor, every pixel a square block of the same
// colour, so that the screenshots keep the game's pixels sharp.
//   br_enlarge_png FACTOR IN.png OUT.png
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "br_enlarge_png: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: br_enlarge_png FACTOR IN.png OUT.png\n");
    return 2;
  }
  char* end = nullptr;
  const long factor = std::strtol(argv[1], &end, 10);
  // An empty FACTOR passes the end check but parses as 0, so the range test rejects it.
  if (*end != '\0' || factor < 1 || factor > 16) return Fail("FACTOR must be 1 to 16");

  // Cairo reports failure through the surface's status, not a null pointer, and even an error
  // surface is destroyed.
  cairo_surface_t* in = cairo_image_surface_create_from_png(argv[2]);
  if (cairo_surface_status(in) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(in));
    cairo_surface_destroy(in);
    return Fail(std::string("cannot read ") + argv[2] + ": " + why);
  }
  const cairo_format_t format = cairo_image_surface_get_format(in);
  // Both formats hold a pixel in 32 bits, which the copy loop relies on when it moves whole
  // uint32_t values.
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
    cairo_surface_destroy(in);
    return Fail(std::string(argv[2]) + ": not an RGB image");
  }
  const int w = cairo_image_surface_get_width(in), h = cairo_image_surface_get_height(in);
  const int f = static_cast<int>(factor);
  // The same format on both sides lets pixels be copied as they are, premultiplied alpha included.
  cairo_surface_t* out = cairo_image_surface_create(format, w * f, h * f);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(in);
    cairo_surface_destroy(out);
    return Fail("image too large");
  }

  // Copied by hand rather than through a Cairo pattern filter: nothing is
  // blended, whatever the Cairo version.
  cairo_surface_flush(in);
  // Cairo wants pending drawing flushed before the pixels are touched directly.
  cairo_surface_flush(out);
  const unsigned char* src = cairo_image_surface_get_data(in);
  unsigned char* dst = cairo_image_surface_get_data(out);
  const int src_stride = cairo_image_surface_get_stride(in);
  const int dst_stride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < h * f; ++y) {
    // Integer division picks the source pixel: with a factor of 3, output rows 6 to 8 all read
    // source row 2, and columns likewise. Strides count bytes and may include padding, so the row
    // offset is added to the byte pointer before the cast.
    const auto* from = reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y / f) * src_stride);
    auto* to = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dst_stride);
    for (int x = 0; x < w * f; ++x) to[x] = from[x / f];
  }
  // Tells Cairo that the pixels changed behind its back, before it reads them for the PNG.
  cairo_surface_mark_dirty(out);

  const cairo_status_t status = cairo_surface_write_to_png(out, argv[3]);
  cairo_surface_destroy(in);
  cairo_surface_destroy(out);
  if (status != CAIRO_STATUS_SUCCESS)
    return Fail(std::string("cannot write ") + argv[3] + ": " + cairo_status_to_string(status));
  return 0;
}
