// The drawing surface of the web page: the desktop's pixels without its
// graphics and font libraries. Shapes come from the shared pixel code,
// slanted lines from our own rasteriser, text from the glyph atlas.
#pragma once

#include <string>
#include <string_view>

#include "render/canvas.h"
#include "render/image.h"
#include "render/soft/glyph_atlas.h"

namespace br {

class SoftCanvas final : public Canvas {
 public:
  // The image starts in the back colour; fill mode Transparent, pen width 1,
  // current colour black. The atlas must outlive the canvas.
  explicit SoftCanvas(GlyphAtlas& atlas);

  void DrawLine(float x1, float y1, float x2, float y2,
                Colour c = Colour::CurrentColour()) override;
  void DrawBox(float x1, float y1, float x2, float y2) override;
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override;
  void DrawCircle(float x, float y, float radius, Colour c = Colour::CurrentColour()) override;
  void SetFillMode(FillMode mode) override { fill_mode_ = mode; }
  void SetPenWidth(int width) override;
  void DrawBackgroundStrip() override;
  void StretchClear(int width) override;
  void Present() override;
  void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                uint8_t size) override;

  const Image& GetImage() const override { return image_; }

 private:
  GlyphAtlas& atlas_;
  Image image_;
  FillMode fill_mode_ = FillMode::Transparent;
  int pen_width_ = 1;
  Rgb current_{0, 0, 0};
  bool told_missing_ = false;
};

}  // namespace br
