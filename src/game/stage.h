// The stage advance: pattern change, tempo ramp, timeline and step tables.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// KeepPattern 0: full advance, then the rebuild of the note tables; any other
// value: only the rebuild. NoResize non-zero keeps the tables' allocation (the
// input mode's window, whose length never changes).
inline constexpr uint8_t kAdvancePattern = 0;
inline constexpr uint8_t kKeepPattern = 1;
inline constexpr uint8_t kResizeTables = 0;
inline constexpr uint8_t kKeepTables = 1;
void NextStage(GameState& g, Host& host, uint8_t KeepPattern, uint8_t NoResize);

}  // namespace br
