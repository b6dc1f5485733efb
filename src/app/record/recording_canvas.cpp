/*
 * Each drawing call becomes one line of text, a word followed by its arguments if it has any,
 * which goes to the trace before the same call is made on the inner canvas. The inner canvas gets
 * the arguments unchanged, so the rounding done by Num shows in the text and not in the picture.
 */
#include "app/record/recording_canvas.h"

#include <cstdio>

namespace br {
namespace {

// Coordinates are single precision; widening to double keeps their value, and
// FormatReal rounds the noise of the binary fraction away (150.2083).
std::string Num(float v) { return FormatReal(static_cast<double>(v)); }

std::string Corners(float x1, float y1, float x2, float y2) {
  return Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2);
}

}  // namespace

// The result has no spaces, so a colour stays one field of its line: palette index 12 gives "p12",
// and red 255, green 0, blue 128 gives "#ff0080".
std::string FormatColour(Colour c) {
  switch (c.kind) {
    case Colour::Kind::Current:
      return "k";
    case Colour::Kind::Palette: {
      // Appended, not "p" + a string, for GCC 12's -Wrestrict at -O3.
      std::string text = "p";
      return text.append(std::to_string(c.index));
    }
    case Colour::Kind::Rgb: {
      // Exactly enough for the hash, six hex digits and the closing zero.
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.rgb.r, c.rgb.g, c.rgb.b);
      return buf;
    }
  }
  // Reached only when kind is none of the three cases; without it the function could end with no
  // value returned.
  return "k";
}

void RecordingCanvas::DrawLine(float x1, float y1, float x2, float y2, Colour c) {
  trace_.Line("line " + Corners(x1, y1, x2, y2) + " " + FormatColour(c));
  inner_.DrawLine(x1, y1, x2, y2, c);
}

void RecordingCanvas::DrawBox(float x1, float y1, float x2, float y2) {
  trace_.Line("box " + Corners(x1, y1, x2, y2));
  inner_.DrawBox(x1, y1, x2, y2);
}

void RecordingCanvas::FillBox(float x1, float y1, float x2, float y2, Colour c) {
  trace_.Line("fill " + Corners(x1, y1, x2, y2) + " " + FormatColour(c));
  inner_.FillBox(x1, y1, x2, y2, c);
}

void RecordingCanvas::DrawCircle(float x, float y, float radius, Colour c) {
  trace_.Line("circle " + Num(x) + " " + Num(y) + " " + Num(radius) + " " + FormatColour(c));
  inner_.DrawCircle(x, y, radius, c);
}

void RecordingCanvas::SetFillMode(FillMode mode) {
  trace_.Line(mode == FillMode::Solid ? "fillmode solid" : "fillmode transparent");
  inner_.SetFillMode(mode);
}

void RecordingCanvas::SetPenWidth(int width) {
  trace_.Line("pen " + std::to_string(width));
  inner_.SetPenWidth(width);
}

void RecordingCanvas::DrawBackgroundStrip() {
  trace_.Line("strip");
  inner_.DrawBackgroundStrip();
}

void RecordingCanvas::StretchClear(int width) {
  trace_.Line("clear " + std::to_string(width));
  inner_.StretchClear(width);
}

void RecordingCanvas::Present() {
  trace_.Line("present");
  inner_.Present();
}

void RecordingCanvas::DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                               uint8_t size) {
  // The text goes last and as a JSON string, so that spaces or quotes in it cannot be mistaken for
  // other fields. std::to_string takes palette and size as int, so they come out as numbers and
  // not as characters.
  trace_.Line("text " + std::to_string(x) + " " + std::to_string(y) + " p" +
              std::to_string(palette) + " " + std::to_string(size) + " " +
              FormatJsonString(text));
  inner_.DrawText(text, x, y, palette, size);
}

}  // namespace br
