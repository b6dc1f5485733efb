#include "render/pixels/shape_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/internal_error.h"
#include "render/palette.h"
#include "render/pixels/pixel_ops.h"

namespace br {
namespace {

constexpr int kStripRow = Image::kHeight - 1;  // 149, the source of every clear
constexpr int kClearRows = Image::kHeight - 2;  // rows 0..147; 148 keeps the back colour

// Solid boxes are filled by hand, which is also safe for far-off coordinates.
void Rect(Image& image, double left, double top, double right, double bottom, Rgb c) {
  FillPixels(image, CoveredPixels(left, top, right, bottom), c);
}

}  // namespace

Rgb ResolveColour(Colour c, Rgb current) {
  switch (c.kind) {
    case Colour::Kind::Current:
      return current;
    case Colour::Kind::Palette:
      if (c.index >= kPalette.size()) InternalError("%s", "palette index outside 0..15");
      return kPalette[c.index];
    case Colour::Kind::Rgb:
      return c.rgb;
  }
  return current;
}

Bounds BoxBounds(double x1, double y1, double x2, double y2, int width) {
  const double o = PenOffset(width);
  const double half = width / 2.0;
  return {std::min(x1, x2) + o - half, std::min(y1, y2) + o - half,
          std::max(x1, x2) + o + half, std::max(y1, y2) + o + half};
}

std::optional<Segment> ClipToArea(Segment s, double margin) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x1 + margin, Image::kWidth + margin - s.x1, s.y1 + margin,
                       Image::kHeight + margin - s.y1};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return std::nullopt;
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

bool IsUprightOrLevel(double x1, double y1, double x2, double y2) {
  return x1 == x2 || y1 == y2;
}

void UprightLinePixels(Image& image, double x1, double y1, double x2, double y2, int width,
                       Rgb colour) {
  const Bounds b = BoxBounds(x1, y1, x2, y2, width);
  Rect(image, b.left, b.top, b.right, b.bottom, colour);
}

void BoxPixels(Image& image, double x1, double y1, double x2, double y2, int width, bool solid,
               Rgb pen) {
  const double w = width;
  const Bounds b = BoxBounds(x1, y1, x2, y2, width);
  if (solid) Rect(image, b.left + w, b.top + w, b.right - w, b.bottom - w, kFillColour);
  Rect(image, b.left, b.top, b.right, b.top + w, pen);
  Rect(image, b.left, b.bottom - w, b.right, b.bottom, pen);
  Rect(image, b.left, b.top + w, b.left + w, b.bottom - w, pen);
  Rect(image, b.right - w, b.top + w, b.right, b.bottom - w, pen);
}

void FilledBoxPixels(Image& image, double x1, double y1, double x2, double y2, int width,
                     Rgb colour) {
  const Bounds b = BoxBounds(x1, y1, x2, y2, width);
  Rect(image, b.left, b.top, b.right, b.bottom, colour);
}

void CirclePixels(Image& image, double x, double y, double radius, int width, bool solid,
                  Rgb colour) {
  // Sampled at pixel centres, an order of magnitude cheaper than a stroke.
  const double o = PenOffset(width);
  const double cx = x + o, cy = y + o, r = std::max(0.0, radius);
  const double half = width / 2.0;
  if (solid) FillRing(image, cx, cy, 0.0, r, kFillColour);
  FillRing(image, cx, cy, r - half, r + half, colour);
}

void BackgroundStripPixels(Image& image) {
  // Column 300 and row 150 fall outside and are clipped. Always a 1-pixel pen:
  // a wider one would smear each grey into its neighbour.
  for (int x = 0; x <= Image::kWidth; ++x) {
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
