/*
 * Gives the replay a Cairo canvas for its pixels and PNG files for its frames.
 */
#include "app/replay/frame_canvas.h"

#include "render/cairo/cairo_canvas.h"

namespace br {

std::unique_ptr<Canvas> MakeFrameCanvas(Platform& platform) {
  return std::make_unique<CairoCanvas>(platform);
}

bool WriteFrameFile(const Image& image, const std::string& path) {
  return WriteImagePng(image, path);
}

}  // namespace br
