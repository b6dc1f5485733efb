// Frame pacing, event pumping, key reads, start-up and shut-down.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// Thrown by a pump after shut-down has reset and closed the MIDI output: it
// unwinds whatever screen was waiting straight back to RunProgram.
struct ProgramEnd {};

// Waits at least ms milliseconds from its start, pumping at least once.
// Called with 500 before the game-over prompt, and by FramePacer.
void WaitMs(Host& host, GameState& g, int16_t ms);

// The 25 ms frame waits of one loop: the title's menu, the play loop with its
// opening wipe, the game-over animation. A frame's wait that returned X ms
// late makes the next one end 25 - X ms after it begins (X at most a frame),
// so a late wake-up on a busy machine is made up and the beat keeps to its
// grid. X comes from the tick counter alone: a replay's waits are never late.
class FramePacer {
 public:
  void WaitFrame(Host& host, GameState& g);

 private:
  int16_t late_ms_ = 0;
};

// One pump outside WaitMs: between the key reads of the Space waits.
void PumpEvents(Host& host, GameState& g);

inline bool KeyDown(Host& host, Key key) { return host.platform.KeyDown(key); }

enum class SpaceState : uint8_t { Up, Down };

// Reads Space until it reads `until`, pumping between the reads: the key waits
// of the title and game-over screens.
void WaitForSpace(Host& host, GameState& g, SpaceState until);

// Start-up, then title screens and games until the window is closed.
// Returns the exit status, 0.
int RunProgram(Host& host, GameState& g);

}  // namespace br
