// The two best lists that the saver writes in turn: one of short fields and
// one of long ones, so that any mix or cut of the two shows.
#pragma once

#include <cstdint>

#include "store/hiscore_table.h"

namespace br::reliability {

inline HiScoreTable SaverTable(int which) {
  HiScoreTable t;
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r) {
      const int32_t k = 3 * m + r;
      t.HiScore[m][r] = which == 0 ? k : 2147483647 - 1000 * k;
      t.HiLevel[m][r] = which == 0 ? 1 : 255 + k;
    }
  return t;
}

}  // namespace br::reliability
