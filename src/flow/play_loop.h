// The play loop: one game from its opening wipe to the end of the game-over
// sequence, frame by frame.
#pragma once

#include <array>
#include <cstdint>

#include "flow/task.h"
#include "game/game_state.h"
#include "game/host.h"
#include "store/hiscore_table.h"

namespace br {

class FramePacer;

// One game from its opening wipe to the end of the game-over sequence.
Task<> PlayGame(GameState& g, HiScoreTable& hi, Host& host);

// Per game: a key counts again only after it has been seen up.
struct PlayKeys {
  std::array<uint8_t, kKeyCount> KeyLatch{};  // Space, F, J
  uint8_t NewPress = 0;
};

// One frame after its wait: PlayGame runs them one after another, each after
// the frame's wait, and the benchmark measures one on its own. Returns false
// when the frame ended the game (life gone at a phase or bar end); such a
// frame neither traces nor draws.
bool PlayFrame(GameState& g, Host& host, PlayKeys& keys);

// The start of a frame: the hit note ages once before the frame's wait.
void BeforeFrameWait(GameState& g);

}  // namespace br
