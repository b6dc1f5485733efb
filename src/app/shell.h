// Frame pacing, event pumping, key reads, start-up and shut-down.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// Thrown by a pump after shut-down has reset and closed the MIDI output: it
// unwinds whatever screen was waiting straight back to RunProgram.
struct ProgramEnd {};

// Waits at least ms milliseconds, pumping at least once. Called once per frame
// with 25, and with 500 before the game-over prompt.
void WaitMs(Host& host, GameState& g, int16_t ms);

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
