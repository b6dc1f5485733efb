#pragma once

#include <cstdint>

#include "flow/task.h"
#include "game/game_state.h"
#include "game/host.h"
#include "store/hiscore_table.h"

namespace br {

// Sets up a game in the mode chosen on the title screen and plays it.
Task<> StartGame(GameState& g, HiScoreTable& hi, Host& host, uint8_t ModeIndex);

}  // namespace br
