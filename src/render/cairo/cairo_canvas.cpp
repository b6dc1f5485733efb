/*
 * Draws into one block of pixel memory in two ways: most shapes and text are written straight into
 * the image, while slanted lines are stroked by a Cairo context laid over the same memory. Cairo
 * has to be told of pixels written behind its back, so the direct paths set drawn_by_hand_, and
 * BeforeCairo and AfterCairo must bracket every Cairo stroke. Each public drawing call raises the
 * image's version, even when no pixel changed, and Present counts separately.
 */
#include "render/cairo/cairo_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/internal_error.h"
#include "render/pixels/pixel_ops.h"
#include "render/pixels/shape_pixels.h"
#include "render/palette.h"

namespace br {
namespace {

constexpr int kStride = Image::kWidth * 4;

[[noreturn]] void Fault(const char* what) { InternalError("%s", what); }

}  // namespace

// Cairo borrows the pixel buffer and does not copy it, so the buffer must not be reallocated while
// surface_ exists.
CairoCanvas::CairoCanvas() {
  std::fill(image_.pixels.begin(), image_.pixels.end(), PackPixel(kBackColour));
  if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, Image::kWidth) != kStride)
    Fault("the image layout does not match Cairo's RGB24");
  surface_ = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image_.pixels.data()), CAIRO_FORMAT_RGB24, Image::kWidth,
      Image::kHeight, kStride);
  cr_ = cairo_create(surface_);
  // This check covers the surface too: a context created on a failed surface carries its error.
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

Rgb CairoCanvas::Resolve(Colour c) const { return ResolveColour(c, current_); }

void CairoCanvas::SetSource(Rgb c) {
  cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// The flag spares Cairo the notice when nothing was written directly since its last stroke.
void CairoCanvas::BeforeCairo() {
  if (drawn_by_hand_) cairo_surface_mark_dirty(surface_);
  drawn_by_hand_ = false;
}

// The box must enclose the whole stroke: Cairo leaves the fourth byte of an RGB24 pixel undefined,
// and it is cleared only inside these bounds. A pen of width 3 from x = 10 to 20 arrives as 7 to
// 23 and is widened to 6 to 24.
void CairoCanvas::AfterCairo(double left, double top, double right, double bottom) {
  cairo_surface_flush(surface_);
  // One pixel of slack for Cairo's rounding.
  ClearUnusedByte(image_, CoveredPixels(left - 1, top - 1, right + 1, bottom + 1));
}

void CairoCanvas::Line(double x1, double y1, double x2, double y2, int width, Rgb c) {
  if (IsUprightOrLevel(x1, y1, x2, y2)) {
    // Upright and level lines, nearly all the game draws, are plain boxes.
    UprightLinePixels(image_, x1, y1, x2, y2, width, c);
    drawn_by_hand_ = true;
    return;
  }
  const std::optional<Segment> seg = SlantedPenPath(x1, y1, x2, y2, width);
  // With no path to stroke, Cairo is left alone and drawn_by_hand_ keeps its value for the next
  // stroke.
  if (!seg) return;
  BeforeCairo();
  SetSource(c);
  cairo_set_line_width(cr_, width);
  cairo_move_to(cr_, seg->x1, seg->y1);
  cairo_line_to(cr_, seg->x2, seg->y2);
  // Stroking also empties the path, so the next line starts afresh.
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
  BoxPixels(image_, x1, y1, x2, y2, pen_width_, fill_mode_ == FillMode::Solid, current_);
  drawn_by_hand_ = true;
  ++image_.version;
}

void CairoCanvas::FillBox(float x1, float y1, float x2, float y2, Colour c) {
  FilledBoxPixels(image_, x1, y1, x2, y2, pen_width_, Resolve(c));
  drawn_by_hand_ = true;
  ++image_.version;
}

void CairoCanvas::DrawCircle(float x, float y, float radius, Colour c) {
  CirclePixels(image_, x, y, radius, pen_width_, fill_mode_ == FillMode::Solid, Resolve(c));
  drawn_by_hand_ = true;
  ++image_.version;
}

void CairoCanvas::SetPenWidth(int width) {
  // A pen is never thinner than one pixel.
  pen_width_ = std::max(width, 1);
}

void CairoCanvas::DrawBackgroundStrip() {
  BackgroundStripPixels(image_);
  drawn_by_hand_ = true;
  ++image_.version;
}

void CairoCanvas::StretchClear(int width) {
  StretchClearPixels(image_, width);
  drawn_by_hand_ = true;
  ++image_.version;
}

void CairoCanvas::Present() {
  cairo_surface_flush(surface_);
  ++image_.presents;
}

void CairoCanvas::DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                           uint8_t size) {
  current_ = Resolve(Colour::Palette(palette));
  const TextPainter::Glyphs glyphs = text_.Find(text, size);
  if (glyphs.mask.width > 0) {
    BlendMask(image_, glyphs.mask, x + glyphs.dx, y + glyphs.dy, current_);
    drawn_by_hand_ = true;
  }
  // Later boxes take current_ as their colour, so the text's colour must not outlast the call.
  current_ = kPalette[0];
  ++image_.version;
}

const Image& CairoCanvas::GetImage() const { return image_; }

bool WriteImagePng(const Image& image, const std::string& path) {
  // The row copies below rely on this size; a smaller buffer would be read past its end.
  if (image.pixels.size() != static_cast<size_t>(Image::kWidth) * Image::kHeight) return false;
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, Image::kWidth, Image::kHeight);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    // Cairo returns an error surface rather than null, so it can be destroyed like any other.
    cairo_surface_destroy(copy);
    return false;
  }
  cairo_surface_flush(copy);
  unsigned char* data = cairo_image_surface_get_data(copy);
  const int stride = cairo_image_surface_get_stride(copy);
  // Row by row, because Cairo chooses the copy's stride and it need not equal kStride.
  for (int y = 0; y < Image::kHeight; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride,
                image.pixels.data() + static_cast<size_t>(y) * Image::kWidth, kStride);
  cairo_surface_mark_dirty(copy);
  const bool written = cairo_surface_write_to_png(copy, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(copy);
  return written;
}

}  // namespace br
