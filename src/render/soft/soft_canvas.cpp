/*
 * Paints canvas calls straight into an in-memory image: shapes go through the shared pixel
 * functions, text through masks looked up in the glyph atlas. Pen width, fill mode and current
 * colour carry over between calls, so call order matters. Drawing calls raise the image's version
 * even when clipping leaves no pixel changed; Present raises only its own counter.
 */
#include "render/soft/soft_canvas.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "render/palette.h"
#include "render/pixels/line_raster.h"
#include "render/pixels/pixel_ops.h"
#include "render/pixels/shape_pixels.h"

namespace br {

SoftCanvas::SoftCanvas(GlyphAtlas& atlas) : atlas_(atlas) {
  std::fill(image_.pixels.begin(), image_.pixels.end(), PackPixel(kBackColour));
}

void SoftCanvas::DrawLine(float x1, float y1, float x2, float y2, Colour c) {
  const Rgb colour = ResolveColour(c, current_);
  if (IsUprightOrLevel(x1, y1, x2, y2)) {
    UprightLinePixels(image_, x1, y1, x2, y2, pen_width_, colour);
  } else if (const std::optional<Segment> path = SlantedPenPath(x1, y1, x2, y2, pen_width_)) {
    // The path already has the pen offset in it; adding it again would shift odd-width lines by
    // half a pixel.
    SlantedLinePixels(image_, *path, pen_width_, colour);
  }
  ++image_.version;
}

void SoftCanvas::DrawBox(float x1, float y1, float x2, float y2) {
  BoxPixels(image_, x1, y1, x2, y2, pen_width_, fill_mode_ == FillMode::Solid, current_);
  ++image_.version;
}

void SoftCanvas::FillBox(float x1, float y1, float x2, float y2, Colour c) {
  FilledBoxPixels(image_, x1, y1, x2, y2, pen_width_, ResolveColour(c, current_));
  ++image_.version;
}

void SoftCanvas::DrawCircle(float x, float y, float radius, Colour c) {
  CirclePixels(image_, x, y, radius, pen_width_, fill_mode_ == FillMode::Solid,
               ResolveColour(c, current_));
  ++image_.version;
}

// Zero and negative widths become 1, so -3 draws like 1.
void SoftCanvas::SetPenWidth(int width) { pen_width_ = std::max(width, 1); }

void SoftCanvas::DrawBackgroundStrip() {
  BackgroundStripPixels(image_);
  ++image_.version;
}

void SoftCanvas::StretchClear(int width) {
  StretchClearPixels(image_, width);
  ++image_.version;
}

void SoftCanvas::Present() { ++image_.presents; }

void SoftCanvas::DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                          uint8_t size) {
  current_ = ResolveColour(Colour::Palette(palette), current_);
  const GlyphAtlas::Glyphs glyphs = atlas_.Find(text, size);
  if (!glyphs.found && !told_missing_) {
    // A build whose atlas lacks a text is a fault of the build, not of the player.
    std::fprintf(stderr, "beatrecall: the glyph atlas lacks \"%s\" at %d points; such texts are left out\n",
                 std::string(text).c_str(), size);
    told_missing_ = true;
  }
  // Text without ink, such as a lone space, is found but has nothing to blend.
  if (glyphs.found && glyphs.mask.width > 0)
    BlendMask(image_, glyphs.mask, x + glyphs.dx, y + glyphs.dy, current_);
  // DrawBox takes no colour, so without this reset the next outline would come out in the text's
  // colour.
  current_ = kPalette[0];
  ++image_.version;
}

}  // namespace br
