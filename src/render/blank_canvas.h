// A canvas that draws nothing and presents an image that stays blank: the
// canvas under a replay's recorder when no frames are asked for, since the
// trace is all that is kept, and under rule tests that look at no pixels.
// Present marks the image as any canvas's does.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/canvas.h"

namespace br {

class BlankCanvas final : public Canvas {
 public:
  void DrawLine(float, float, float, float, Colour) override {}
  void DrawBox(float, float, float, float) override {}
  void FillBox(float, float, float, float, Colour) override {}
  void DrawCircle(float, float, float, Colour) override {}
  void SetFillMode(FillMode) override {}
  void SetPenWidth(int) override {}
  void DrawBackgroundStrip() override {}
  void StretchClear(int) override {}
  void Present() override { ++image_.presents; }
  void DrawText(std::string_view, int16_t, int16_t, uint8_t, uint8_t) override {}

  const Image& GetImage() const override { return image_; }

 private:
  Image image_;
};

}  // namespace br
