// What the game reaches outside its own state: the platform, the canvas, the
// MIDI output, and the trace when a session is traced. Each by this road only.
#pragma once

#include "game/platform.h"
#include "game/trace.h"
#include "sound/midi_output.h"

namespace br {

// Only the screens draw; they include render/canvas.h themselves.
class Canvas;

struct Host {
  Platform& platform;
  Canvas& canvas;
  // Start-up opens it and sends the programs; shut-down resets and closes it.
  MidiOutput& midi;
  Trace* trace = nullptr;  // null when nothing is recorded
};

}  // namespace br
