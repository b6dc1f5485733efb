#include "app/replay/frame_canvas.h"

#include <cstdio>

#include "base/line_text.h"
#include "render/blank_canvas.h"

namespace br {

std::unique_ptr<Canvas> MakeFrameCanvas() {
  return std::make_unique<BlankCanvas>();
}

// This build has no image encoder: a run asked for frames writes none and
// says so at its end.
bool WriteFrameFile(const Image&, const std::string& path) {
  std::fprintf(stderr, "beatrecall-replay: this build writes no frames (%s)\n", LineText(path).c_str());
  return false;
}

}  // namespace br
