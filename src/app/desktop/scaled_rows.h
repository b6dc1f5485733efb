// The image enlarged by whole pixels into a window's pixels, and which of its
// rows changed: shared by the ways the image reaches a window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace br {

struct Image;

// Each image pixel becomes a scale x scale block: a row is widened once,
// then copied down for the rows of its block. Only the part that fits in
// width x height is written, from output row `from` (a block's first) on.
void ScaleInto(const Image& image, int scale, uint32_t* out, int out_pitch_bytes, int width,
               int height, int from = 0);

// The first and last image rows where image and shown differ; empty when
// they are the same. shown holds a whole image's pixels.
struct RowSpan {
  int first;
  int last;
};
std::optional<RowSpan> ChangedRows(const Image& image, const std::vector<uint32_t>& shown);

}  // namespace br
