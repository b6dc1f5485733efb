#include "render/pixels/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace br {
namespace {

// The first pixel whose centre is at or past `edge`, within 0..limit.
int FirstCentreFrom(double edge, int limit) {
  const double v = std::ceil(edge - 0.5);
  if (!(v > 0)) return 0;  // also NaN
  return v >= limit ? limit : static_cast<int>(v);
}

// A real pixel index, made safe to turn into an int.
double Bounded(double v, int limit) { return std::clamp(v, -1.0, limit + 1.0); }

// Pixels px with centres strictly between a and b: first and last (inclusive).
void CentresBetween(double a, double b, int& first, int& last) {
  first = static_cast<int>(std::floor(Bounded(a - 0.5, Image::kWidth))) + 1;
  last = static_cast<int>(std::ceil(Bounded(b - 0.5, Image::kWidth))) - 1;
}

void FillRow(Image& image, int y, int x0, int x1, uint32_t p) {  // inclusive
  x0 = std::max(x0, 0);
  x1 = std::min(x1, Image::kWidth - 1);
  if (x1 < x0) return;
  uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * Image::kWidth;
  std::fill(row + x0, row + x1 + 1, p);
}

// d + (s - d) * a / 255 for red and blue in one multiply and green in
// another, each rounded to nearest; the unused top byte comes out zero.
uint32_t Lerp(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t keep = 255 - a;
  uint32_t rb = (d & 0xFF00FFu) * keep + (s & 0xFF00FFu) * a + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = (d & 0xFF00u) * keep + (s & 0xFF00u) * a + 0x8000u;
  g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return rb | g;
}

PixelBox Clip(PixelBox b) {
  b.x0 = std::clamp(b.x0, 0, Image::kWidth);
  b.x1 = std::clamp(b.x1, 0, Image::kWidth);
  b.y0 = std::clamp(b.y0, 0, Image::kHeight);
  b.y1 = std::clamp(b.y1, 0, Image::kHeight);
  return b;
}

}  // namespace

PixelBox CoveredPixels(double left, double top, double right, double bottom) {
  return {FirstCentreFrom(left, Image::kWidth), FirstCentreFrom(top, Image::kHeight),
          FirstCentreFrom(right, Image::kWidth), FirstCentreFrom(bottom, Image::kHeight)};
}

void FillPixels(Image& image, PixelBox box, Rgb colour) {
  box = Clip(box);
  if (box.Empty()) return;
  // One row by hand, the others copied from it: memcpy is the fastest fill
  // of wide boxes.
  uint32_t* first = image.pixels.data() + static_cast<size_t>(box.y0) * Image::kWidth + box.x0;
  const size_t count = static_cast<size_t>(box.x1 - box.x0);
  const uint32_t p = PackPixel(colour);
  std::fill(first, first + count, p);
  for (int y = box.y0 + 1; y < box.y1; ++y) {
    uint32_t* row = first + static_cast<size_t>(y - box.y0) * Image::kWidth;
    if (count < 16) std::fill(row, row + count, p);  // upright lines: a call costs more
    else std::memcpy(row, first, count * sizeof(uint32_t));
  }
}

void FillRing(Image& image, double cx, double cy, double inner, double outer, Rgb colour) {
  if (!(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(inner) && std::isfinite(outer)))
    return;
  if (!(outer > 0)) return;
  inner = std::max(inner, 0.0);
  const uint32_t p = PackPixel(colour);
  const int y0 = static_cast<int>(std::floor(Bounded(cy - outer, Image::kHeight)));
  const int y1 = static_cast<int>(std::ceil(Bounded(cy + outer, Image::kHeight)));
  for (int y = std::max(y0, 0); y <= std::min(y1, Image::kHeight - 1); ++y) {
    const double dy = y + 0.5 - cy;
    const double out2 = outer * outer - dy * dy;
    if (out2 <= 0) continue;
    const double ho = std::sqrt(out2);
    int o_first, o_last;
    CentresBetween(cx - ho, cx + ho, o_first, o_last);
    const double in2 = inner * inner - dy * dy;
    if (in2 <= 0) {
      FillRow(image, y, o_first, o_last, p);
      continue;
    }
    const double hi = std::sqrt(in2);
    int i_first, i_last;  // strictly inside the inner circle: left alone
    CentresBetween(cx - hi, cx + hi, i_first, i_last);
    if (i_last < i_first) {
      FillRow(image, y, o_first, o_last, p);
    } else {
      FillRow(image, y, o_first, i_first - 1, p);
      FillRow(image, y, i_last + 1, o_last, p);
    }
  }
}

void BlendSpanPlain(uint32_t* out, const uint8_t* alpha, int n, uint32_t full) {
  for (int i = 0; i < n; ++i) {
    const uint32_t cover = alpha[i];
    if (cover == 0) continue;
    out[i] = cover == 255 ? full : Lerp(out[i], full, cover);
  }
}

#if defined(__SSE2__)
// Four pixels at once in 16-bit lanes, the same arithmetic as Lerp: a frame
// draws some eighty texts, and this blend is most of its work.
void BlendSpanSse2(uint32_t* out, const uint8_t* alpha, int n, uint32_t full) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(full)), zero);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i c128 = _mm_set1_epi16(128);
  auto blend_two = [&](__m128i d16, __m128i a16) {
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)),
                              _mm_mullo_epi16(s16, a16));
    v = _mm_add_epi16(v, c128);
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t a4;
    std::memcpy(&a4, alpha + i, 4);
    if (a4 == 0) continue;
    if (a4 == 0xFFFFFFFFu) {
      out[i] = out[i + 1] = out[i + 2] = out[i + 3] = full;
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    const __m128i a8 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a4)), zero);
    const __m128i a_pairs = _mm_unpacklo_epi16(a8, a8);  // a0 a0 a1 a1 a2 a2 a3 a3
    const __m128i lo = blend_two(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a_pairs, a_pairs));
    const __m128i hi = blend_two(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a_pairs, a_pairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i)
    if (alpha[i] != 0) out[i] = Lerp(out[i], full, alpha[i]);
}
#endif

void BlendMask(Image& image, const AlphaMask& mask, int x, int y, Rgb colour) {
  const PixelBox box = Clip({x, y, x + mask.width, y + mask.height});
  if (box.Empty()) return;
  const uint32_t full = PackPixel(colour);
  for (int py = box.y0; py < box.y1; ++py) {
    const uint8_t* a = mask.alpha + static_cast<size_t>(py - y) * mask.stride + (box.x0 - x);
    uint32_t* row = image.pixels.data() + static_cast<size_t>(py) * Image::kWidth;
    BlendSpan(row + box.x0, a, box.x1 - box.x0, full);
  }
}

void ClearUnusedByte(Image& image, PixelBox box) {
  box = Clip(box);
  for (int y = box.y0; y < box.y1; ++y) {
    uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * Image::kWidth;
    for (int x = box.x0; x < box.x1; ++x) row[x] &= 0x00FFFFFFu;
  }
}

}  // namespace br
