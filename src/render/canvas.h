// The drawing surface every screen draws on. The real one draws with Cairo
// into the window's image; the recording one (replays) journals each call and
// passes it on.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/image.h"

namespace br {

// A colour argument: the current colour (black), a palette index or an RGB triple.
struct Colour {
  enum class Kind : uint8_t { Current, Palette, Rgb };
  Kind kind = Kind::Current;
  uint8_t index = 0;
  Rgb rgb{0, 0, 0};

  static constexpr Colour CurrentColour() { return {}; }
  static constexpr Colour Palette(uint8_t i) { return {Kind::Palette, i, {0, 0, 0}}; }
  static constexpr Colour FromRgb(Rgb c) { return {Kind::Rgb, 0, c}; }
};

enum class FillMode : uint8_t { Solid, Transparent };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Lines, boxes and circles: pen-width thick, no antialiasing; coordinates
  // outside the 300 x 150 area are clipped.
  virtual void DrawLine(float x1, float y1, float x2, float y2,
                        Colour c = Colour::CurrentColour()) = 0;
  // Outline in black; interior in the fill colour when the fill mode is Solid.
  virtual void DrawBox(float x1, float y1, float x2, float y2) = 0;
  // The whole rectangle in its colour, whatever the fill mode.
  virtual void FillBox(float x1, float y1, float x2, float y2, Colour c) = 0;
  virtual void DrawCircle(float x, float y, float radius,
                          Colour c = Colour::CurrentColour()) = 0;
  virtual void SetFillMode(FillMode mode) = 0;
  virtual void SetPenWidth(int width) = 0;
  // The grey gradient on row 149, the source of every StretchClear.
  virtual void DrawBackgroundStrip() = 0;
  // Columns 0 .. width-1 of rows 0 .. 147 take the colour of row 149.
  virtual void StretchClear(int width) = 0;
  // Marks the image as a picture to be seen; the window shows it at the next
  // pump (AttachedImage).
  virtual void Present() = 0;
  // Bold text, top-left at (x, y), in a palette colour and a point size; only
  // the letters change pixels.
  virtual void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                        uint8_t size) = 0;

  virtual const Image& GetImage() const = 0;
};

}  // namespace br
