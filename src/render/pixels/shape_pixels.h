// The canvas shapes as pixels, the same for every canvas: boxes, upright and
// level lines, rings, the background strip and the stretch clear, where the
// pen and the pixel grid meet as the screens were laid out. The small ones
// are inline: they are most of a frame's calls.
#pragma once

#include <algorithm>
#include <optional>

#include "base/internal_error.h"
#include "render/canvas.h"
#include "render/image.h"
#include "render/palette.h"
#include "render/pixels/pixel_ops.h"

namespace br {

// A colour argument as a pixel colour; a palette index past 15 is a program fault.
inline Rgb ResolveColour(Colour c, Rgb current) {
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

// A pen of odd width is centred on the middle of the pixel at integer
// coordinates, so a 1-pixel line at x = 5 is exactly column 5; an even pen
// straddles the pixel edge, so a 2-pixel edge along y = 60 covers rows 59 and 60.
constexpr double PenOffset(int width) { return width % 2 != 0 ? 0.5 : 0.0; }

// The pixel-edge bounds of the box with these corners, its outline `width`
// thick included.
struct Bounds {
  double left, top, right, bottom;
};
inline Bounds BoxBounds(double x1, double y1, double x2, double y2, int width) {
  const double o = PenOffset(width);
  const double half = width / 2.0;
  return {std::min(x1, x2) + o - half, std::min(y1, y2) + o - half,
          std::max(x1, x2) + o + half, std::max(y1, y2) + o + half};
}

// Solid boxes are filled by hand, which is also safe for far-off coordinates.
inline void FillBounds(Image& image, double left, double top, double right, double bottom,
                       Rgb c) {
  FillPixels(image, CoveredPixels(left, top, right, bottom), c);
}

// An upright or level line is a plain box.
inline bool IsUprightOrLevel(double x1, double y1, double x2, double y2) {
  return x1 == x2 || y1 == y2;
}
inline void UprightLinePixels(Image& image, double x1, double y1, double x2, double y2,
                              int width, Rgb colour) {
  const Bounds b = BoxBounds(x1, y1, x2, y2, width);
  FillBounds(image, b.left, b.top, b.right, b.bottom, colour);
}

struct Segment {
  double x1, y1, x2, y2;
};

// The part of the segment inside the area widened by a margin (Liang-Barsky),
// so that far-off ends never reach a rasteriser's fixed-point range.
std::optional<Segment> ClipToArea(Segment s, double margin);

// A slanted line's pen centre line, pen offset applied and clipped; none when
// nothing of it can show.
std::optional<Segment> SlantedPenPath(double x1, double y1, double x2, double y2, int width);

// Outline in `pen`, interior in the fill colour when solid.
inline void BoxPixels(Image& image, double x1, double y1, double x2, double y2, int width,
                      bool solid, Rgb pen) {
  const double w = width;
  const Bounds b = BoxBounds(x1, y1, x2, y2, width);
  if (solid) FillBounds(image, b.left + w, b.top + w, b.right - w, b.bottom - w, kFillColour);
  FillBounds(image, b.left, b.top, b.right, b.top + w, pen);
  FillBounds(image, b.left, b.bottom - w, b.right, b.bottom, pen);
  FillBounds(image, b.left, b.top + w, b.left + w, b.bottom - w, pen);
  FillBounds(image, b.right - w, b.top + w, b.right, b.bottom - w, pen);
}

inline void FilledBoxPixels(Image& image, double x1, double y1, double x2, double y2, int width,
                            Rgb colour) {
  const Bounds b = BoxBounds(x1, y1, x2, y2, width);
  FillBounds(image, b.left, b.top, b.right, b.bottom, colour);
}

// Outline centred on the radius; the disc inside in the fill colour when
// solid. Sampled at pixel centres, an order of magnitude cheaper than a stroke.
inline void CirclePixels(Image& image, double x, double y, double radius, int width, bool solid,
                         Rgb colour) {
  const double o = PenOffset(width);
  const double cx = x + o, cy = y + o, r = std::max(0.0, radius);
  const double half = width / 2.0;
  if (solid) FillRing(image, cx, cy, 0.0, r, kFillColour);
  FillRing(image, cx, cy, r - half, r + half, colour);
}

// The grey gradient on row 149.
void BackgroundStripPixels(Image& image);
// Columns 0 .. width-1 of rows 0 .. 147 take the colour of row 149.
void StretchClearPixels(Image& image, int width);

}  // namespace br
