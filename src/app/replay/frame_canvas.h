// The canvas that draws a replay's pixels and the writer of its frame files:
// the game's own canvas with its built-in glyphs, and PNG, in the native
// runner; the runner built for Node has neither and draws nothing.
#pragma once

#include <memory>
#include <string>

#include "render/canvas.h"

namespace br {

// Made once a run, whether or not it draws, so that start-up looks up its
// fonts (and reports a missing one) as the game does.
std::unique_ptr<Canvas> MakeFrameCanvas();

// Writes one presented image to one file; false when it could not.
bool WriteFrameFile(const Image& image, const std::string& path);

}  // namespace br
