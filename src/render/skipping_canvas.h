// A canvas in front of another that paints only frames that change. The
// calls since the last Present are kept; while they repeat the last frame's
// calls one by one they are held back, and a frame that repeats the last one
// whole is not painted at all when painting that frame was seen to leave the
// image as it was. The image then keeps its version, so the window copies
// nothing either. Held-back calls are painted as soon as they differ, and
// before anyone looks at the pixels (a pump, GetImage).
//
// Exact whatever the calls: a frame is skipped only after the same calls,
// from the same pen and fill, were painted over the image as it is now and
// changed none of its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"
#include "render/image.h"

namespace br {

class SkippingCanvas final : public Canvas, private PendingDrawing {
 public:
  // The inner canvas must outlive this one, and be drawn only through it.
  explicit SkippingCanvas(Canvas& inner);
  ~SkippingCanvas();
  SkippingCanvas(const SkippingCanvas&) = delete;
  SkippingCanvas& operator=(const SkippingCanvas&) = delete;

  void DrawLine(float x1, float y1, float x2, float y2,
                Colour c = Colour::CurrentColour()) override;
  void DrawBox(float x1, float y1, float x2, float y2) override;
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override;
  void DrawCircle(float x, float y, float radius, Colour c = Colour::CurrentColour()) override;
  void SetFillMode(FillMode mode) override;
  void SetPenWidth(int width) override;
  void DrawBackgroundStrip() override;
  void StretchClear(int width) override;
  void Present() override;
  void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                uint8_t size) override;

  // The inner canvas's image, with every call painted.
  const Image& GetImage() const override;

  // Frames left unpainted so far, for the tests and the measurements.
  uint64_t SkippedFrames() const { return skipped_; }

 private:
  enum class Op : uint8_t { Line, Box, Fill, Circle, Mode, Pen, Strip, Stretch, Text };
  struct Call {
    Op op;
    Colour colour;
    float f[4];
    int i[3];
    std::string text;
    bool operator==(const Call& o) const;
  };

  void Add(Op op, Colour colour, float a, float b, float c, float d, int i0, int i1, int i2,
           std::string_view text = {});
  void Paint(const Call& call);
  void PaintHeld();
  void Settle() override;

  // The pen as the calls set it; a canvas starts with a width of 1 and
  // Transparent fill.
  struct Pen {
    int width = 1;
    FillMode mode = FillMode::Transparent;
    bool operator==(const Pen&) const = default;
  };

  Canvas& inner_;
  Pen pen_, start_, last_start_;  // now, at this frame's start and at the last one's
  std::vector<Call> last_, now_;  // the last frame's calls and this one's so far
  size_t now_count_ = 0;          // now_ keeps its strings' storage from frame to frame
  size_t painted_ = 0;            // calls of now_ handed to the inner canvas
  bool have_last_ = false;
  bool repeating_ = true;  // this frame's calls so far are the last frame's first ones
  bool still_ = false;     // painting the last frame again leaves the image as it is
  std::vector<uint32_t> before_;
  uint64_t skipped_ = 0;
};

}  // namespace br
