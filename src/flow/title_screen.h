// The title screen with its mode menu and best list.
#pragma once

#include <cstdint>

#include "flow/task.h"
#include "game/game_state.h"
#include "game/host.h"
#include "store/hiscore_table.h"

namespace br {

// Runs the menu until Space, then the game in the chosen mode; returns after
// its game-over sequence.
Task<> TitleScreen(GameState& g, HiScoreTable& hi, Host& host);

}  // namespace br
