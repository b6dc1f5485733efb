// The stage advance: pattern change, tempo ramp, timeline and step tables.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// Advance: the full advance, then the rebuild of the note tables; Keep: only
// the rebuild. Two types, so that the two flags cannot change places.
enum class KeepPattern : uint8_t { Advance = 0, Keep = 1 };
// Keep holds the tables' allocation (the input mode's window, whose length
// never changes).
enum class NoResize : uint8_t { Resize = 0, Keep = 1 };
inline constexpr KeepPattern kAdvancePattern = KeepPattern::Advance;
inline constexpr KeepPattern kKeepPattern = KeepPattern::Keep;
inline constexpr NoResize kResizeTables = NoResize::Resize;
inline constexpr NoResize kKeepTables = NoResize::Keep;
void NextStage(GameState& g, Host& host, KeepPattern keep, NoResize no_resize);

}  // namespace br
