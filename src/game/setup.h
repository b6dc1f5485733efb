// Setting up a game for a mode, and the random bar.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// One bar of four steps, "1" a note: one draw per eligible step, never empty.
std::string MakeBar(GameState& g, Host& host);

// The settings of a new game for ModeIndex 0..2 and its first stage advance.
// StartGame runs this, then the play loop.
void SetUpGame(GameState& g, Host& host, uint8_t ModeIndex);

}  // namespace br
