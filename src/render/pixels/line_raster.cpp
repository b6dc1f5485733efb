#include "render/pixels/line_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "render/pixels/pixel_ops.h"

namespace br {
namespace {

constexpr int kFracBits = 8;
constexpr int64_t kOne = int64_t{1} << kFracBits;

// The nearest 24.8 value, ties to even, as doubles become fixed point there.
int64_t ToFixed(double v) { return static_cast<int64_t>(std::nearbyint(v * kOne)); }

struct Point {
  int64_t x, y;
};

// A row's pixels are those whose centres lie in [left, right) of the quad's
// crossing of the row's centre line, edge positions rounded down.
void FillQuad(Image& image, const std::array<Point, 4>& quad, uint32_t pixel) {
  int64_t top = quad[0].y, bottom = quad[0].y;
  for (const Point& p : quad) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int64_t row_first = std::max<int64_t>(0, (top - kOne / 2 + kOne - 1) >> kFracBits);
  const int64_t row_last = std::min<int64_t>(Image::kHeight - 1, (bottom - kOne / 2) >> kFracBits);
  for (int64_t row = row_first; row <= row_last; ++row) {
    const int64_t sy = row * kOne + kOne / 2 - 1;
    int64_t left = INT64_MAX, right = INT64_MIN;
    for (int i = 0; i < 4; ++i) {
      const Point a = quad[i], b = quad[(i + 1) % 4];
      if (a.y == b.y) continue;
      const Point lo = a.y < b.y ? a : b, hi = a.y < b.y ? b : a;
      if (sy < lo.y || sy >= hi.y) continue;
      const int64_t num = (sy - lo.y) * (hi.x - lo.x), den = hi.y - lo.y;
      int64_t q = num / den;
      if (num % den != 0 && num < 0) --q;
      left = std::min(left, lo.x + q);
      right = std::max(right, lo.x + q);
    }
    if (left >= right) continue;
    const int64_t x0 = std::max<int64_t>(0, (left - kOne / 2 + kOne - 1) >> kFracBits);
    const int64_t x1 = std::min<int64_t>(Image::kWidth, (right - kOne / 2 + kOne - 1) >> kFracBits);
    uint32_t* line = image.pixels.data() + static_cast<size_t>(row) * Image::kWidth;
    for (int64_t x = x0; x < x1; ++x) line[x] = pixel;
  }
}

}  // namespace

void SlantedLinePixels(Image& image, const Segment& path, int width, Rgb colour) {
  // The ends become fixed point first; the pen's direction is that of the
  // fixed-point ends, and its offsets, rounded, are added to them.
  const int64_t ax = ToFixed(path.x1), ay = ToFixed(path.y1);
  const int64_t bx = ToFixed(path.x2), by = ToFixed(path.y2);
  const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return;
  const double half = width / 2.0;
  const double ux = dx / length * half, uy = dy / length * half;  // along, half a pen
  const double nx = -uy, ny = ux;                                 // across, half a pen
  const int64_t fux = ToFixed(ux), fuy = ToFixed(uy), fnx = ToFixed(nx), fny = ToFixed(ny);
  // The body and the two caps are three pieces, each edge rounded on its
  // own; the line is their union.
  const Point start_l{ax + fnx, ay + fny}, start_r{ax - fnx, ay - fny};
  const Point end_l{bx + fnx, by + fny}, end_r{bx - fnx, by - fny};
  const uint32_t pixel = PackPixel(colour);
  FillQuad(image, {{start_l, end_l, end_r, start_r}}, pixel);
  FillQuad(image, {{start_l, {start_l.x - fux, start_l.y - fuy}, {start_r.x - fux, start_r.y - fuy}, start_r}}, pixel);
  FillQuad(image, {{end_l, {end_l.x + fux, end_l.y + fuy}, {end_r.x + fux, end_r.y + fuy}, end_r}}, pixel);
}

}  // namespace br
