// What the game reaches outside its own state: the platform, the canvas, and
// the trace when a replay records one.
#pragma once

#include "game/platform.h"
#include "game/trace.h"

namespace br {

// Only the screens draw; they include render/canvas.h themselves.
class Canvas;

struct Host {
  Platform& platform;
  Canvas& canvas;
  Trace* trace = nullptr;  // null when nothing is recorded
};

}  // namespace br
