#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// Sets up a game in the mode chosen on the title screen and plays it.
void StartGame(GameState& g, Host& host, uint8_t ModeIndex);

}  // namespace br
