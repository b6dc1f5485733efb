// "GAME OVER", the ranking into the best list, the Space waits and the save.
#pragma once

#include "flow/task.h"
#include "game/game_state.h"
#include "game/host.h"
#include "store/hiscore_table.h"

namespace br {

Task<> GameOverSequence(GameState& g, HiScoreTable& hi, Host& host);

}  // namespace br
