// "GAME OVER", the ranking into the best list, the Space waits and the save.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

void GameOverSequence(GameState& g, Host& host);

// Puts the score into the mode's three places; a tie goes above. Returns the
// rank taken, or -1.
int RankScore(GameState& g, uint8_t mode, int32_t score, int32_t level);

}  // namespace br
