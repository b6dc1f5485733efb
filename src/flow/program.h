// The host's one loop over the screens: start-up, then title screens and
// games, each resumed by the host from one wait to the next, until the window
// closes. The desktop and the replays run it as a plain loop (RunProgram); the
// page steps it from the browser's callbacks.
#pragma once

#include "flow/task.h"
#include "game/game_state.h"
#include "game/host.h"
#include "store/hiscore_table.h"

namespace br {

class Program {
 public:
  // Start-up: attaches the canvas's image, opens the MIDI output and sends
  // the start-up programs; the screens start at the first Step.
  Program(Host& host, GameState& g, HiScoreTable& hi);

  // Runs the screens to their next wait and answers it when it is a pump.
  // False once the window has asked to close: shut-down has reset and closed
  // the MIDI output, and the screens are gone where they stood, unsaved. A
  // fault inside a screen (a journal that stops) comes out as its exception.
  bool Step();

  // After a Step that returned true: what the screens wait for. A pump has
  // been made; the best list's lock is for the host to wait for (the page's).
  Suspension::Kind Waiting() const { return waiting_.kind; }

 private:
  Host& host_;
  Suspension waiting_;
  Task<> screens_;
  bool ended_ = false;
};

// Start-up, then title screens and games until the window is closed.
// Returns the exit status, 0.
int RunProgram(Host& host, GameState& g, HiScoreTable& hi);

// Runs one screen or wait on the host's pumps until it ends (true) or a pump
// sees the window close (false, with no shut-down): for tests and tools.
bool RunToEnd(Host& host, Task<> task);

}  // namespace br
