#include "render/cairo/cairo_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "game/internal_error.h"
#include "render/pixels/pixel_ops.h"
#include "render/palette.h"

namespace br {
namespace {

constexpr int kStripRow = Image::kHeight - 1;  // 149, the source of every clear
constexpr int kClearRows = Image::kHeight - 2;  // rows 0..147; 148 keeps the back colour
constexpr int kStride = Image::kWidth * 4;

// A pen of odd width is centred on the middle of the pixel at integer
// coordinates, so a 1-pixel line at x = 5 is exactly column 5; an even pen
// straddles the pixel edge, so a 2-pixel edge along y = 60 covers rows 59 and 60.
constexpr double PenOffset(int width) { return width % 2 != 0 ? 0.5 : 0.0; }

struct Segment {
  double x1, y1, x2, y2;
};

// The part of the segment inside the area widened by a margin (Liang-Barsky),
// so that far-off ends never reach Cairo's fixed-point range.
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

[[noreturn]] void Fault(const char* what) { InternalError("%s", what); }

}  // namespace

CairoCanvas::CairoCanvas(Platform& platform) : platform_(platform) {
  std::fill(image_.pixels.begin(), image_.pixels.end(), PackPixel(kBackColour));
  if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, Image::kWidth) != kStride)
    Fault("the image layout does not match Cairo's RGB24");
  surface_ = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image_.pixels.data()), CAIRO_FORMAT_RGB24, Image::kWidth,
      Image::kHeight, kStride);
  cr_ = cairo_create(surface_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) Fault("cannot draw into the image");
  // Shapes stay crisp; only text is antialiased (in its own masks).
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  // Square caps make a line cover its last pixel too, the same as a box edge.
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
}

CairoCanvas::~CairoCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

Rgb CairoCanvas::Resolve(Colour c) const {
  switch (c.kind) {
    case Colour::Kind::Current:
      return current_;
    case Colour::Kind::Palette:
      if (c.index >= kPalette.size()) Fault("palette index outside 0..15");
      return kPalette[c.index];
    case Colour::Kind::Rgb:
      return c.rgb;
  }
  return current_;
}

void CairoCanvas::SetSource(Rgb c) {
  cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void CairoCanvas::Rect(double left, double top, double right, double bottom, Rgb c) {
  // Solid boxes are filled by hand: faster than Cairo for such small boxes,
  // and safe for far-off coordinates outside Cairo's fixed-point range.
  FillPixels(image_, CoveredPixels(left, top, right, bottom), c);
  drawn_by_hand_ = true;
}

void CairoCanvas::BeforeCairo() {
  if (drawn_by_hand_) cairo_surface_mark_dirty(surface_);
  drawn_by_hand_ = false;
}

void CairoCanvas::AfterCairo(double left, double top, double right, double bottom) {
  cairo_surface_flush(surface_);
  // One pixel of slack for Cairo's rounding.
  ClearUnusedByte(image_, CoveredPixels(left - 1, top - 1, right + 1, bottom + 1));
}

CairoCanvas::Bounds CairoCanvas::BoxBounds(double x1, double y1, double x2, double y2,
                                           int width) {
  const double o = PenOffset(width);
  const double half = width / 2.0;
  return {std::min(x1, x2) + o - half, std::min(y1, y2) + o - half,
          std::max(x1, x2) + o + half, std::max(y1, y2) + o + half};
}

void CairoCanvas::Line(double x1, double y1, double x2, double y2, int width, Rgb c) {
  if (x1 == x2 || y1 == y2) {
    // Upright and level lines, nearly all the game draws, are plain boxes.
    const Bounds b = BoxBounds(x1, y1, x2, y2, width);
    Rect(b.left, b.top, b.right, b.bottom, c);
    return;
  }
  const double o = PenOffset(width);
  const std::optional<Segment> seg = ClipToArea({x1 + o, y1 + o, x2 + o, y2 + o}, 2.0 * width);
  if (!seg) return;
  BeforeCairo();
  SetSource(c);
  cairo_set_line_width(cr_, width);
  cairo_move_to(cr_, seg->x1, seg->y1);
  cairo_line_to(cr_, seg->x2, seg->y2);
  cairo_stroke(cr_);
  // A square cap reaches at most the pen width past each end.
  AfterCairo(std::min(seg->x1, seg->x2) - width, std::min(seg->y1, seg->y2) - width,
             std::max(seg->x1, seg->x2) + width, std::max(seg->y1, seg->y2) + width);
}

void CairoCanvas::DrawLine(float x1, float y1, float x2, float y2, Colour c) {
  Line(x1, y1, x2, y2, pen_width_, Resolve(c));
  ++image_.version;
}

void CairoCanvas::DrawBox(float x1, float y1, float x2, float y2) {
  const double w = pen_width_;
  const Bounds b = BoxBounds(x1, y1, x2, y2, pen_width_);
  if (fill_mode_ == FillMode::Solid)
    Rect(b.left + w, b.top + w, b.right - w, b.bottom - w, kFillColour);
  const Rgb pen = current_;
  Rect(b.left, b.top, b.right, b.top + w, pen);
  Rect(b.left, b.bottom - w, b.right, b.bottom, pen);
  Rect(b.left, b.top + w, b.left + w, b.bottom - w, pen);
  Rect(b.right - w, b.top + w, b.right, b.bottom - w, pen);
  ++image_.version;
}

void CairoCanvas::FillBox(float x1, float y1, float x2, float y2, Colour c) {
  const Bounds b = BoxBounds(x1, y1, x2, y2, pen_width_);
  Rect(b.left, b.top, b.right, b.bottom, Resolve(c));
  ++image_.version;
}

void CairoCanvas::DrawCircle(float x, float y, float radius, Colour c) {
  // Rings are sampled at pixel centres by hand, an order of magnitude
  // cheaper than a Cairo stroke; the outline is centred on the radius.
  const double o = PenOffset(pen_width_);
  const double cx = x + o, cy = y + o, r = std::max(0.0f, radius);
  const double half = pen_width_ / 2.0;
  if (fill_mode_ == FillMode::Solid) FillRing(image_, cx, cy, 0.0, r, kFillColour);
  FillRing(image_, cx, cy, r - half, r + half, Resolve(c));
  drawn_by_hand_ = true;
  ++image_.version;
}

void CairoCanvas::SetPenWidth(int width) {
  // A pen is never thinner than one pixel.
  pen_width_ = std::max(width, 1);
}

void CairoCanvas::DrawBackgroundStrip() {
  // Column 300 and row 150 fall outside and are clipped. Always a 1-pixel pen:
  // a wider one would smear each grey into its neighbour.
  for (int x = 0; x <= Image::kWidth; ++x) {
    const uint8_t g = static_cast<uint8_t>(x / 2 + 100);
    Line(x, kStripRow, x, kStripRow + 1, 1, Rgb{g, g, g});
  }
  ++image_.version;
}

void CairoCanvas::StretchClear(int width) {
  const int w = std::clamp(width, 0, Image::kWidth);
  if (w > 0) {
    uint32_t* pixels = image_.pixels.data();
    const uint32_t* strip = pixels + static_cast<size_t>(kStripRow) * Image::kWidth;
    for (int y = 0; y < kClearRows; ++y)
      std::memcpy(pixels + static_cast<size_t>(y) * Image::kWidth, strip,
                  static_cast<size_t>(w) * sizeof(uint32_t));
    drawn_by_hand_ = true;
  }
  ++image_.version;
}

void CairoCanvas::Present() {
  cairo_surface_flush(surface_);
  platform_.Present(image_);
}

void CairoCanvas::DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                           uint8_t size) {
  current_ = Resolve(Colour::Palette(palette));
  const TextPainter::Glyphs glyphs = text_.Find(text, size);
  if (glyphs.mask.width > 0) {
    BlendMask(image_, glyphs.mask, x + glyphs.dx, y + glyphs.dy, current_);
    drawn_by_hand_ = true;
  }
  current_ = kPalette[0];
  ++image_.version;
}

const Image& CairoCanvas::GetImage() const { return image_; }

bool WriteImagePng(const Image& image, const std::string& path) {
  if (image.pixels.size() != static_cast<size_t>(Image::kWidth) * Image::kHeight) return false;
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, Image::kWidth, Image::kHeight);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return false;
  }
  cairo_surface_flush(copy);
  unsigned char* data = cairo_image_surface_get_data(copy);
  const int stride = cairo_image_surface_get_stride(copy);
  for (int y = 0; y < Image::kHeight; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride,
                image.pixels.data() + static_cast<size_t>(y) * Image::kWidth, kStride);
  cairo_surface_mark_dirty(copy);
  const bool written = cairo_surface_write_to_png(copy, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(copy);
  return written;
}

}  // namespace br
