/*
 * Clips slanted pen paths to a margin around the image, and paints the grey strip in the bottom
 * row that clearing copies upwards. The two strip functions share only the image: the clear reads
 * whatever row 149 holds, so the strip must be painted first and left intact.
 */
#include "render/pixels/shape_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>


namespace br {
namespace {

constexpr int kStripRow = Image::kHeight - 1;  // 149, the source of every clear
constexpr int kClearRows = Image::kHeight - 2;  // rows 0..147; 148 keeps the back colour

}  // namespace

std::optional<Segment> ClipToArea(Segment s, double margin) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  // Along s + t * d each edge demands p * t <= q. With margin 4 and x from -104 to 96, the left
  // edge gives t = -100 / -200 = 0.5, so the path starts at x = -4.
  const double q[4] = {s.x1 + margin, Image::kWidth + margin - s.x1, s.y1 + margin,
                       Image::kHeight + margin - s.y1};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return std::nullopt;
    // Parallel to this edge: no t to divide for, only inside or outside.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return std::nullopt;
  return Segment{s.x1 + t0 * dx, s.y1 + t0 * dy, s.x1 + t1 * dx, s.y1 + t1 * dy};
}

std::optional<Segment> SlantedPenPath(double x1, double y1, double x2, double y2, int width) {
  const double o = PenOffset(width);
  return ClipToArea({x1 + o, y1 + o, x2 + o, y2 + o}, 2.0 * width);
}

void BackgroundStripPixels(Image& image) {
  // Column 300 and row 150 fall outside and are clipped. Always a 1-pixel pen:
  // a wider one would smear each grey into its neighbour.
  for (int x = 0; x <= Image::kWidth; ++x) {
    // Columns 0 and 1 get 100, columns 298 and 299 get 249, so the grey fits a byte.
    const uint8_t g = static_cast<uint8_t>(x / 2 + 100);
    UprightLinePixels(image, x, kStripRow, x, kStripRow + 1, 1, Rgb{g, g, g});
  }
}

void StretchClearPixels(Image& image, int width) {
  const int w = std::clamp(width, 0, Image::kWidth);
  if (w == 0) return;
  uint32_t* pixels = image.pixels.data();
  const uint32_t* strip = pixels + static_cast<size_t>(kStripRow) * Image::kWidth;
  for (int y = 0; y < kClearRows; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * Image::kWidth, strip,
                static_cast<size_t>(w) * sizeof(uint32_t));
}

}  // namespace br
