// A canvas that journals every drawing call as one trace line and then passes
// it on to the real canvas, which still draws.
#pragma once

#include <string>

#include "game/trace.h"
#include "render/canvas.h"

namespace br {

class RecordingCanvas final : public Canvas {
 public:
  RecordingCanvas(Canvas& inner, Trace& trace) : inner_(inner), trace_(trace) {}

  void DrawLine(float x1, float y1, float x2, float y2,
                Colour c = Colour::CurrentColour()) override;
  void DrawBox(float x1, float y1, float x2, float y2) override;
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override;
  void DrawCircle(float x, float y, float radius,
                  Colour c = Colour::CurrentColour()) override;
  void SetFillMode(FillMode mode) override;
  void SetPenWidth(int width) override;
  void DrawBackgroundStrip() override;
  void StretchClear(int width) override;
  void Present() override;
  void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                uint8_t size) override;

  const Image& GetImage() const override { return inner_.GetImage(); }

 private:
  // The line being put together, kept so that a frame's hundred lines cost
  // no allocation.
  std::string& Start(std::string_view word);
  void AddNumber(float v);
  void AddColour(Colour c);

  Canvas& inner_;
  Trace& trace_;
  std::string line_;
};

// `k` for the current colour, `pN` for a palette index, `#rrggbb` otherwise.
std::string FormatColour(Colour c);
void AppendColour(std::string& out, Colour c);

}  // namespace br
