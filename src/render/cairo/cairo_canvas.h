// The real drawing surface, straight into the 300 x 150 image the window
// shows: boxes, upright lines and rings filled by hand at pixel centres,
// slanted lines through Cairo, text through Pango as cached masks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "render/cairo/text_painter.h"
#include "render/canvas.h"
#include "render/image.h"

struct _cairo;
struct _cairo_surface;

namespace br {

class CairoCanvas final : public Canvas {
 public:
  // The image starts in the back colour; fill mode Transparent, pen width 1,
  // current colour black. Loads the text face, so construction takes a while.
  CairoCanvas();
  ~CairoCanvas() override;
  // The surface draws into the image's pixels; they must never move.
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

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

  const Image& GetImage() const override;

  const TextFace& Face() const { return text_.Face(); }

 private:
  Rgb Resolve(Colour c) const;
  void SetSource(Rgb c);
  void Line(double x1, double y1, double x2, double y2, int width, Rgb c);
  // Cairo draws only slanted lines; everything else is written by hand, so
  // Cairo is told of those writes before it draws again.
  void BeforeCairo();
  // Finishes Cairo's drawing within these bounds and tidies its pixels.
  void AfterCairo(double left, double top, double right, double bottom);

  Image image_;
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  FillMode fill_mode_ = FillMode::Transparent;
  int pen_width_ = 1;
  Rgb current_{0, 0, 0};
  bool drawn_by_hand_ = false;
  TextPainter text_;
};

// Writes the image as a PNG file; false when the file cannot be written.
bool WriteImagePng(const Image& image, const std::string& path);

}  // namespace br
