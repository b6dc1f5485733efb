// One frame of the play screen, drawn from the game state.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// Also counts the slot ages up by one. NoPresent 0 presents while Life > 0.
inline constexpr uint8_t kPresentFrame = 0;
inline constexpr uint8_t kNoPresent = 1;
void DrawPlayScreen(GameState& g, Host& host, uint8_t NoPresent);

}  // namespace br
