// Frame pacing, event pumping and key reads: the waits every screen makes.
// Each wait hands control to the host's loop (flow/program.h) for its pumps.
#pragma once

#include <cstdint>

#include "flow/task.h"
#include "game/host.h"

namespace br {

// One pump: inside the waits below with the ms still to wait, between the key
// reads of the Space waits with -1.
inline Suspend PumpEvents(int32_t ms_left = -1) { return {Suspension::Kind::Pump, ms_left}; }

// Waits at least ms milliseconds from its start, pumping at least once.
// Called with 500 before the game-over prompt, and by FramePacer.
Task<> WaitMs(Host& host, int16_t ms);

// The 25 ms frame waits of one loop: the title's menu, the play loop with its
// opening wipe, the game-over animation. A frame's wait that returned X ms
// late makes the next one end 25 - X ms after it begins (X at most a frame),
// so a late wake-up on a busy machine is made up and the beat keeps to its
// grid. X comes from the tick counter alone: a replay's waits are never late.
class FramePacer {
 public:
  Task<> WaitFrame(Host& host);

 private:
  int16_t late_ms_ = 0;
};

inline bool KeyDown(Host& host, Key key) { return host.platform.KeyDown(key); }

enum class SpaceState : uint8_t { Up, Down };

// Reads Space until it reads `until`, pumping between the reads: the key waits
// of the title and game-over screens.
Task<> WaitForSpace(Host& host, SpaceState until);

}  // namespace br
