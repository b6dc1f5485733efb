// One frame of the play screen, drawn from the game state.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "render/canvas.h"

namespace br {

// Present: the frame is presented while Life > 0.
enum class NoPresent : uint8_t { Present = 0, Keep = 1 };
inline constexpr NoPresent kPresentFrame = NoPresent::Present;
inline constexpr NoPresent kNoPresent = NoPresent::Keep;

// Shows each slot's judgement at the age AgeSlots gives it, which the caller
// applies right after.
void DrawPlayScreen(const GameState& g, Canvas& c, NoPresent no_present);

}  // namespace br
