#include "render/skipping_canvas.h"

#include <algorithm>
#include <utility>

namespace br {

bool SkippingCanvas::Call::operator==(const Call& o) const {
  // Floats compare as numbers: a NaN never repeats, so its frame is painted.
  return op == o.op && colour.kind == o.colour.kind && colour.index == o.colour.index &&
         colour.rgb == o.colour.rgb && f[0] == o.f[0] && f[1] == o.f[1] && f[2] == o.f[2] &&
         f[3] == o.f[3] && i[0] == o.i[0] && i[1] == o.i[1] && i[2] == o.i[2] && text == o.text;
}

SkippingCanvas::SkippingCanvas(Canvas& inner) : inner_(inner) {
  inner_.GetImage().pending.to = this;
}

SkippingCanvas::~SkippingCanvas() {
  if (inner_.GetImage().pending.to == this) inner_.GetImage().pending.to = nullptr;
}

void SkippingCanvas::Add(Op op, Colour colour, float a, float b, float c, float d, int i0,
                         int i1, int i2, std::string_view text) {
  if (now_count_ == now_.size()) now_.emplace_back();
  Call& call = now_[now_count_++];
  call.op = op;
  call.colour = colour;
  call.f[0] = a, call.f[1] = b, call.f[2] = c, call.f[3] = d;
  call.i[0] = i0, call.i[1] = i1, call.i[2] = i2;
  call.text.assign(text);
  if (repeating_ && have_last_ && now_count_ <= last_.size() && call == last_[now_count_ - 1])
    return;  // held back: the frame may yet be the last one again
  repeating_ = false;
  PaintHeld();
}

void SkippingCanvas::Paint(const Call& c) {
  switch (c.op) {
    case Op::Line: inner_.DrawLine(c.f[0], c.f[1], c.f[2], c.f[3], c.colour); break;
    case Op::Box: inner_.DrawBox(c.f[0], c.f[1], c.f[2], c.f[3]); break;
    case Op::Fill: inner_.FillBox(c.f[0], c.f[1], c.f[2], c.f[3], c.colour); break;
    case Op::Circle: inner_.DrawCircle(c.f[0], c.f[1], c.f[2], c.colour); break;
    case Op::Mode: inner_.SetFillMode(static_cast<FillMode>(c.i[0])); break;
    case Op::Pen: inner_.SetPenWidth(c.i[0]); break;
    case Op::Strip: inner_.DrawBackgroundStrip(); break;
    case Op::Stretch: inner_.StretchClear(c.i[0]); break;
    case Op::Text:
      inner_.DrawText(c.text, static_cast<int16_t>(c.i[0]), static_cast<int16_t>(c.i[1]),
                      static_cast<uint8_t>(c.i[2]), static_cast<uint8_t>(c.f[0]));
      break;
  }
}

void SkippingCanvas::PaintHeld() {
  for (; painted_ < now_count_; ++painted_) Paint(now_[painted_]);
}

void SkippingCanvas::Settle() {
  // Someone looks at the pixels in the middle of a frame: the frame is drawn
  // as it goes from here on.
  if (painted_ == now_count_) return;
  repeating_ = false;
  PaintHeld();
}

const Image& SkippingCanvas::GetImage() const {
  const_cast<SkippingCanvas*>(this)->Settle();
  return inner_.GetImage();
}

void SkippingCanvas::DrawLine(float x1, float y1, float x2, float y2, Colour c) {
  Add(Op::Line, c, x1, y1, x2, y2, 0, 0, 0);
}
void SkippingCanvas::DrawBox(float x1, float y1, float x2, float y2) {
  Add(Op::Box, {}, x1, y1, x2, y2, 0, 0, 0);
}
void SkippingCanvas::FillBox(float x1, float y1, float x2, float y2, Colour c) {
  Add(Op::Fill, c, x1, y1, x2, y2, 0, 0, 0);
}
void SkippingCanvas::DrawCircle(float x, float y, float radius, Colour c) {
  Add(Op::Circle, c, x, y, radius, 0, 0, 0, 0);
}
void SkippingCanvas::SetFillMode(FillMode mode) {
  pen_.mode = mode;
  Add(Op::Mode, {}, 0, 0, 0, 0, static_cast<int>(mode), 0, 0);
}
void SkippingCanvas::SetPenWidth(int width) {
  pen_.width = width;
  Add(Op::Pen, {}, 0, 0, 0, 0, width, 0, 0);
}
void SkippingCanvas::DrawBackgroundStrip() { Add(Op::Strip, {}, 0, 0, 0, 0, 0, 0, 0); }
void SkippingCanvas::StretchClear(int width) { Add(Op::Stretch, {}, 0, 0, 0, 0, width, 0, 0); }
void SkippingCanvas::DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                              uint8_t size) {
  Add(Op::Text, {}, size, 0, 0, 0, x, y, palette, text);
}

void SkippingCanvas::Present() {
  const bool same = repeating_ && have_last_ && now_count_ == last_.size() &&
                    start_ == last_start_;
  if (same && still_) {
    // The picture is already this frame's; only the pen and the fill mode
    // are left as the calls leave them.
    for (; painted_ < now_count_; ++painted_) {
      const Call& c = now_[painted_];
      if (c.op == Op::Mode || c.op == Op::Pen) Paint(c);
    }
    ++skipped_;
  } else if (same) {
    // The second frame of a run of equal ones: painted once more, and if
    // that changes nothing the run's next frames are not.
    const std::vector<uint32_t>& pixels = inner_.GetImage().pixels;
    before_.assign(pixels.begin(), pixels.end());
    PaintHeld();
    still_ = std::equal(pixels.begin(), pixels.end(), before_.begin(), before_.end());
  } else {
    PaintHeld();
    still_ = false;
  }
  inner_.Present();

  // The frame's calls become the last frame's; a frame that ended early (a
  // prefix of the last one) or longer is compared with from the next on.
  std::swap(last_, now_);
  last_.resize(now_count_);
  now_count_ = 0;
  painted_ = 0;
  have_last_ = true;
  repeating_ = true;
  last_start_ = start_;
  start_ = pen_;
}

}  // namespace br
