/*
 * Turns fractional edges into half-open pixel boxes and fills, blends or masks the pixels inside
 * them. The three writers clip their box to the image first, so their row pointers stay within its
 * 300 x 150 pixels.
 */
#include "render/pixel_ops.h"

#include <algorithm>
#include <cmath>

namespace br {
namespace {

// The first pixel whose centre is at or past `edge`, within 0..limit.
int FirstCentreFrom(double edge, int limit) {
  // Pixel n has its centre at n + 0.5: edge 10.5 gives 10, edge 10.6 gives 11.
  const double v = std::ceil(edge - 0.5);
  if (!(v > 0)) return 0;  // also NaN
  // Large values are caught before the cast, which is undefined for a double outside int's range.
  return v >= limit ? limit : static_cast<int>(v);
}

PixelBox Clip(PixelBox b) {
  b.x0 = std::clamp(b.x0, 0, Image::kWidth);
  b.x1 = std::clamp(b.x1, 0, Image::kWidth);
  b.y0 = std::clamp(b.y0, 0, Image::kHeight);
  b.y1 = std::clamp(b.y1, 0, Image::kHeight);
  return b;
}

}  // namespace

// Right and bottom are exclusive and use the same rounding, so boxes sharing an edge neither
// overlap nor leave a gap: 10 to 12.5 covers pixels 10 and 11.
PixelBox CoveredPixels(double left, double top, double right, double bottom) {
  return {FirstCentreFrom(left, Image::kWidth), FirstCentreFrom(top, Image::kHeight),
          FirstCentreFrom(right, Image::kWidth), FirstCentreFrom(bottom, Image::kHeight)};
}

void FillPixels(Image& image, PixelBox box, Rgb colour) {
  box = Clip(box);
  if (box.Empty()) return;
  const uint32_t p = PackPixel(colour);
  for (int y = box.y0; y < box.y1; ++y) {
    uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * Image::kWidth;
    std::fill(row + box.x0, row + box.x1, p);
  }
}

void BlendMask(Image& image, const AlphaMask& mask, int x, int y, Rgb colour) {
  const PixelBox box = Clip({x, y, x + mask.width, y + mask.height});
  if (box.Empty()) return;
  const uint32_t sr = colour.r, sg = colour.g, sb = colour.b;
  for (int py = box.y0; py < box.y1; ++py) {
    // Skips the clipped part of the mask: at x = -3 the box starts at 0, so reading starts at mask
    // column 3.
    const uint8_t* a = mask.alpha + static_cast<size_t>(py - y) * mask.stride + (box.x0 - x);
    uint32_t* row = image.pixels.data() + static_cast<size_t>(py) * Image::kWidth;
    for (int px = box.x0; px < box.x1; ++px, ++a) {
      const uint32_t cover = *a;
      if (cover == 0) continue;
      const uint32_t d = row[px];
      const uint32_t keep = 255 - cover;
      // Adding 127 rounds to nearest: black at cover 128 over 187 gives (187 * 127 + 127) / 255 =
      // 93. Cover 255 gives the colour exactly.
      const uint32_t r = ((d >> 16 & 0xFF) * keep + sr * cover + 127) / 255;
      const uint32_t g = ((d >> 8 & 0xFF) * keep + sg * cover + 127) / 255;
      const uint32_t b = ((d & 0xFF) * keep + sb * cover + 127) / 255;
      row[px] = r << 16 | g << 8 | b;
    }
  }
}

void ClearUnusedByte(Image& image, PixelBox box) {
  box = Clip(box);
  for (int y = box.y0; y < box.y1; ++y) {
    uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * Image::kWidth;
    for (int x = box.x0; x < box.x1; ++x) row[x] &= 0x00FFFFFFu;
  }
}

}  // namespace br
