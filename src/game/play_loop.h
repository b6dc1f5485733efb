// The play loop: one game from its opening wipe to the end of the game-over
// sequence, frame by frame.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

class FramePacer;

// One game from its opening wipe to the end of the game-over sequence.
void PlayGame(GameState& g, Host& host);

// Per game: a key counts again only after it has been seen up.
struct PlayKeys {
  std::array<uint8_t, kKeyCount> KeyLatch{};  // Space, F, J
  uint8_t NewPress = 0;
};

// One frame: PlayGame runs them one after another, and the benchmark measures
// one on its own. Returns false when the frame ended the game (life gone at a
// phase or bar end); such a frame neither traces nor draws. frames paces the
// game's loop of frames (app/shell.h).
bool PlayFrame(GameState& g, Host& host, PlayKeys& keys, FramePacer& frames);

}  // namespace br
