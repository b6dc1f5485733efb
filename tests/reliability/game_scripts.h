// Scripts of whole games of the input mode, each game in a slot of fixed
// length, so that a run of N games ends at a moment known in advance.
#pragma once

#include <cstdint>

#include "app/replay/script.h"

namespace br::reliability {

inline constexpr uint32_t kSlotMs = 6500;

// Within a slot, in scripted milliseconds from its start:
//   0           F and Space tapped together: the title's next frame moves the
//               cursor from the first mode up to the input mode and starts it;
//   2012..4500  Space tapped every 25 ms: presses on rests lose the first
//               bar (the bar ends near 4725, the count-in having taken ~2000).
//               Frames read their keys 0 or 1 ms past a multiple of 25 from the
//               slot's start; a tap 12 ms off that is seen by one read, then
//               seen up by the next, so each one counts as a new press;
//   6000        Space down for 1 ms: leaves the game-over prompt (shown near
//               5900), and the list is saved.
// The title then waits for the next slot's tap.
inline constexpr uint32_t kMashFromMs = 2012;
inline constexpr uint32_t kMashToMs = 4500;
inline constexpr uint32_t kPromptTapMs = 6000;

inline void Tap(Script& s, uint32_t ms, Key key) {
  s.keys.push_back({ms, key, true});
  s.keys.push_back({ms + 1, key, false});
}

// `games` slots from first_slot_ms on, closed in the title after the last one.
// The first slot starts after the first title's wait for Space up, which
// would take a tap at 0 for itself.
inline Script InputGamesScript(int games, uint32_t first_slot_ms = 100) {
  Script s;
  for (int k = 0; k < games; ++k) {
    const uint32_t at = first_slot_ms + static_cast<uint32_t>(k) * kSlotMs;
    Tap(s, at, Key::F);
    Tap(s, at, Key::Space);
    for (uint32_t t = kMashFromMs; t < kMashToMs; t += 25) Tap(s, at + t, Key::Space);
    Tap(s, at + kPromptTapMs, Key::Space);
  }
  s.close_ms = first_slot_ms + static_cast<uint32_t>(games) * kSlotMs - 250;
  return s;
}

}  // namespace br::reliability
