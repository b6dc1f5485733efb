// The canvas shapes as pixels, the same for every canvas: boxes, upright and
// level lines, rings, the background strip and the stretch clear, where the
// pen and the pixel grid meet as the screens were laid out.
#pragma once

#include <optional>

#include "render/canvas.h"
#include "render/image.h"

namespace br {

// A colour argument as a pixel colour; a palette index past 15 is a program fault.
Rgb ResolveColour(Colour c, Rgb current);

// A pen of odd width is centred on the middle of the pixel at integer
// coordinates, so a 1-pixel line at x = 5 is exactly column 5; an even pen
// straddles the pixel edge, so a 2-pixel edge along y = 60 covers rows 59 and 60.
constexpr double PenOffset(int width) { return width % 2 != 0 ? 0.5 : 0.0; }

// The pixel-edge bounds of the box with these corners, its outline `width`
// thick included.
struct Bounds {
  double left, top, right, bottom;
};
Bounds BoxBounds(double x1, double y1, double x2, double y2, int width);

struct Segment {
  double x1, y1, x2, y2;
};

// The part of the segment inside the area widened by a margin (Liang-Barsky),
// so that far-off ends never reach a rasteriser's fixed-point range.
std::optional<Segment> ClipToArea(Segment s, double margin);

// A slanted line's pen centre line, pen offset applied and clipped; none when
// nothing of it can show.
std::optional<Segment> SlantedPenPath(double x1, double y1, double x2, double y2, int width);

// An upright or level line is a plain box.
bool IsUprightOrLevel(double x1, double y1, double x2, double y2);
void UprightLinePixels(Image& image, double x1, double y1, double x2, double y2, int width,
                       Rgb colour);

// Outline in `pen`, interior in the fill colour when solid.
void BoxPixels(Image& image, double x1, double y1, double x2, double y2, int width, bool solid,
               Rgb pen);
void FilledBoxPixels(Image& image, double x1, double y1, double x2, double y2, int width,
                     Rgb colour);
// Outline centred on the radius; the disc inside in the fill colour when solid.
void CirclePixels(Image& image, double x, double y, double radius, int width, bool solid,
                  Rgb colour);
// The grey gradient on row 149.
void BackgroundStripPixels(Image& image);
// Columns 0 .. width-1 of rows 0 .. 147 take the colour of row 149.
void StretchClearPixels(Image& image, int width);

}  // namespace br
