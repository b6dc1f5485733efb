// One game from its opening wipe to the end of the game-over sequence.
#pragma once

#include "game/game_state.h"
#include "game/host.h"

namespace br {

void PlayGame(GameState& g, Host& host);

}  // namespace br
