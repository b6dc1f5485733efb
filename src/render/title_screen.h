// The title screen with its mode menu and best list.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

void TitleScreen(GameState& g, Host& host);

void DrawHiScoreRow(Canvas& canvas, int32_t score, int32_t level, uint8_t rank);

}  // namespace br
