// Plain pixel work on the image, shared by both canvases: solid rectangles
// and rings, blending a glyph mask, and keeping the unused top byte zero.
// No graphics library under it; the SSE2 blend is x86-64 only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/image.h"

namespace br {

constexpr uint32_t PackPixel(Rgb c) {
  return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// Whole pixels, clipped to the image: [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// The pixels whose centres lie inside the real rectangle [left, right) x
// [top, bottom), clipped to the image. Far-off and non-finite values are safe.
PixelBox CoveredPixels(double left, double top, double right, double bottom);

void FillPixels(Image& image, PixelBox box, Rgb colour);

// The pixels whose centres lie at a distance d from (cx, cy) with
// inner <= d < outer: a ring, or with inner 0 a disc. No antialiasing.
void FillRing(Image& image, double cx, double cy, double inner, double outer, Rgb colour);

// An 8-bit coverage mask, `stride` bytes a row.
struct AlphaMask {
  const uint8_t* alpha = nullptr;
  int width = 0, height = 0, stride = 0;
};

// Blends `colour` over the image by the mask's coverage, the mask's top-left
// at (x, y); the parts outside the image are dropped.
void BlendMask(Image& image, const AlphaMask& mask, int x, int y, Rgb colour);

// One row of that blend: `full` where the coverage is 255, the mix of the two
// where it lies between. The plain loop is the reference; the SSE2 one, four
// pixels at a time, is what x86-64 uses and must give the same pixels.
void BlendSpanPlain(uint32_t* out, const uint8_t* alpha, int n, uint32_t full);
#if defined(__SSE2__)
void BlendSpanSse2(uint32_t* out, const uint8_t* alpha, int n, uint32_t full);
inline void BlendSpan(uint32_t* out, const uint8_t* alpha, int n, uint32_t full) {
  BlendSpanSse2(out, alpha, n, full);
}
#else
inline void BlendSpan(uint32_t* out, const uint8_t* alpha, int n, uint32_t full) {
  BlendSpanPlain(out, alpha, n, full);
}
#endif

// Cairo writes 0xFF into the unused byte of RGB24; the image keeps it 0 so
// that equal colours are equal pixels.
void ClearUnusedByte(Image& image, PixelBox box);

}  // namespace br
