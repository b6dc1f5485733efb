/*
 * Frames are drawn by the Cairo canvas and written by the PNG writer that comes with it, whose
 * result is returned unchanged.
 */
#include "app/replay/frame_canvas.h"

#include "render/cairo/cairo_canvas.h"

namespace br {

std::unique_ptr<Canvas> MakeFrameCanvas() {
  return std::make_unique<CairoCanvas>();
}

bool WriteFrameFile(const Image& image, const std::string& path) {
  return WriteImagePng(image, path);
}

}  // namespace br
