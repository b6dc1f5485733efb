// One frame of the play loop: PlayGame runs them one after another, and the
// benchmark measures one on its own.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

// Per game: a key counts again only after it has been seen up.
struct PlayKeys {
  std::array<uint8_t, kKeyCount> KeyLatch{};  // Space, F, J
  uint8_t NewPress = 0;
};

// Returns false when the frame ended the game (life gone at a phase or bar
// end); such a frame neither traces nor draws.
bool PlayFrame(GameState& g, Host& host, PlayKeys& keys);

}  // namespace br
