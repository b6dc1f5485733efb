// Slanted lines with square caps, without antialiasing: the pen's rectangle
// in 24.8 fixed point, its pixels those whose centres it covers, as the
// desktop's vector library fills it.
#pragma once

#include "render/image.h"
#include "render/pixels/shape_pixels.h"

namespace br {

// `path` is the pen's centre line (see SlantedPenPath), `width` its width.
void SlantedLinePixels(Image& image, const Segment& path, int width, Rgb colour);

}  // namespace br
