#include "app/record/recording_canvas.h"

#include <charconv>
#include <cstdio>

namespace br {
namespace {

void AppendInt(std::string& out, int v) {
  char buf[16];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 16 characters hold any int
  out.append(buf, end);
}

}  // namespace

void AppendColour(std::string& out, Colour c) {
  switch (c.kind) {
    case Colour::Kind::Current:
      out.push_back('k');
      return;
    case Colour::Kind::Palette:
      out.push_back('p');
      AppendInt(out, c.index);
      return;
    case Colour::Kind::Rgb: {
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.rgb.r, c.rgb.g, c.rgb.b);
      out.append(buf);
      return;
    }
  }
  out.push_back('k');
}

std::string FormatColour(Colour c) {
  std::string s;
  AppendColour(s, c);
  return s;
}

std::string& RecordingCanvas::Start(std::string_view word) {
  line_.assign(word);
  return line_;
}

// Coordinates are single precision; widening to double keeps their value, and
// the trace's number rounds the noise of the binary fraction away (150.2083).
void RecordingCanvas::AddNumber(float v) {
  line_.push_back(' ');
  AppendReal(line_, static_cast<double>(v));
}

void RecordingCanvas::AddColour(Colour c) {
  line_.push_back(' ');
  AppendColour(line_, c);
}

void RecordingCanvas::DrawLine(float x1, float y1, float x2, float y2, Colour c) {
  Start("line");
  AddNumber(x1); AddNumber(y1); AddNumber(x2); AddNumber(y2); AddColour(c);
  trace_.Line(line_);
  inner_.DrawLine(x1, y1, x2, y2, c);
}

void RecordingCanvas::DrawBox(float x1, float y1, float x2, float y2) {
  Start("box");
  AddNumber(x1); AddNumber(y1); AddNumber(x2); AddNumber(y2);
  trace_.Line(line_);
  inner_.DrawBox(x1, y1, x2, y2);
}

void RecordingCanvas::FillBox(float x1, float y1, float x2, float y2, Colour c) {
  Start("fill");
  AddNumber(x1); AddNumber(y1); AddNumber(x2); AddNumber(y2); AddColour(c);
  trace_.Line(line_);
  inner_.FillBox(x1, y1, x2, y2, c);
}

void RecordingCanvas::DrawCircle(float x, float y, float radius, Colour c) {
  Start("circle");
  AddNumber(x); AddNumber(y); AddNumber(radius); AddColour(c);
  trace_.Line(line_);
  inner_.DrawCircle(x, y, radius, c);
}

void RecordingCanvas::SetFillMode(FillMode mode) {
  trace_.Line(mode == FillMode::Solid ? "fillmode solid" : "fillmode transparent");
  inner_.SetFillMode(mode);
}

void RecordingCanvas::SetPenWidth(int width) {
  AppendInt(Start("pen "), width);
  trace_.Line(line_);
  inner_.SetPenWidth(width);
}

void RecordingCanvas::DrawBackgroundStrip() {
  trace_.Line("strip");
  inner_.DrawBackgroundStrip();
}

void RecordingCanvas::StretchClear(int width) {
  AppendInt(Start("clear "), width);
  trace_.Line(line_);
  inner_.StretchClear(width);
}

void RecordingCanvas::Present() {
  trace_.Line("present");
  inner_.Present();
}

void RecordingCanvas::DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                               uint8_t size) {
  std::string& l = Start("text ");
  AppendInt(l, x);
  l.push_back(' ');
  AppendInt(l, y);
  l.append(" p");
  AppendInt(l, palette);
  l.push_back(' ');
  AppendInt(l, size);
  l.push_back(' ');
  AppendJsonString(l, text);
  trace_.Line(line_);
  inner_.DrawText(text, x, y, palette, size);
}

}  // namespace br
