/*
 * Enlarges an image by a whole factor into a 32-bit pixel buffer, and finds the band of image rows
 * that differ from an earlier copy. ScaleInto widens each image row once, through a function
 * chosen by scale, then copies that result down the rest of its block. ChangedRows counts in
 * unscaled image rows.
 */
#include "app/desktop/scaled_rows.h"

#include <array>
#include <cstring>

#include "app/window_scale.h"
#include "render/image.h"

namespace br {
namespace {

// One image row widened to width pixels, each pixel repeated S times; a
// constant S lets the compiler unroll and vectorise the copies.
template <int S>
void WidenRow(const uint32_t* in, uint32_t* out, int width) {
  if constexpr (S == 1) {
    std::memcpy(out, in, static_cast<size_t>(width) * sizeof(uint32_t));
    return;
  }
  // With S = 3 and width 8, two whole blocks fill pixels 0 to 5, and the loop below fills 6 and 7
  // from in[2].
  const int whole = width / S;
  for (int x = 0; x < whole; ++x)
    for (int k = 0; k < S; ++k) out[x * S + k] = in[x];
  for (int x = whole * S; x < width; ++x) out[x] = in[x / S];  // a block cut by the window's edge
}

using RowWidener = void (*)(const uint32_t*, uint32_t*, int);
// Indexed by scale - 1; a larger kMaxScale needs more entries here, or the extra slots are null.
constexpr std::array<RowWidener, kMaxScale> kWideners = {
    WidenRow<1>, WidenRow<2>, WidenRow<3>, WidenRow<4>,
    WidenRow<5>, WidenRow<6>, WidenRow<7>, WidenRow<8>,
};

}  // namespace

void ScaleInto(const Image& image, int scale, uint32_t* out, int out_pitch_bytes, int width,
               int height, int from) {
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const RowWidener widen = kWideners[static_cast<size_t>(scale - 1)];
  // from must be a multiple of scale: at scale 3, starting from 4 would put image row 1 on row 6,
  // which belongs to image row 2.
  for (int y = from; y < height; y += scale) {
    auto* row = reinterpret_cast<uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * out_pitch_bytes);
    widen(&image.pixels[static_cast<size_t>((y / scale) * Image::kWidth)], row, width);
    for (int dy = 1; dy < scale && y + dy < height; ++dy)
      std::memcpy(bytes + static_cast<ptrdiff_t>(y + dy) * out_pitch_bytes, row, row_bytes);
  }
}

std::optional<RowSpan> ChangedRows(const Image& image, const std::vector<uint32_t>& shown) {
  const size_t row = Image::kWidth;
  auto same = [&](int y) {
    return std::memcmp(&image.pixels[y * row], &shown[y * row], row * sizeof(uint32_t)) == 0;
  };
  int first = 0, last = Image::kHeight - 1;
  while (first <= last && same(first)) ++first;
  // Past this return some row differs, which is what stops the unbounded loop below.
  if (first > last) return std::nullopt;
  while (same(last)) --last;
  return RowSpan{first, last};
}

}  // namespace br
