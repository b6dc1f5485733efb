// The two best lists that the saver writes in turn: one of short fields and
// one of long ones, so that any mix or cut of the two shows.
#pragma once

#include <cstdint>

#include "game/game_state.h"

namespace br::reliability {

inline GameState SaverTable(int which) {
  GameState g;
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r) {
      const int32_t k = 3 * m + r;
      g.HiScore[m][r] = which == 0 ? k : 2147483647 - 1000 * k;
      g.HiLevel[m][r] = which == 0 ? 1 : 255 + k;
    }
  return g;
}

}  // namespace br::reliability
