// What the game reaches outside its own state: the platform, the canvas, and
// the journal when a replay records one.
#pragma once

#include "app/platform.h"
#include "app/trace.h"
#include "render/canvas.h"

namespace br {

struct Host {
  Platform& platform;
  Canvas& canvas;
  Trace* trace = nullptr;  // null when nothing is recorded
};

}  // namespace br
