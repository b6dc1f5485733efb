/*
 * Ranks results into a mode's three places and holds those not yet saved, so that a save can rank
 * them again into a list another game wrote.
 */
#include "store/hiscore_table.h"

#include <algorithm>

namespace br {

// The mode indexes the arrays directly, so it must be 0 to 2.
int RankScore(HiScoreTable& t, uint8_t mode, int32_t score, int32_t level) {
  int32_t* scores = t.HiScore[mode];
  int32_t* levels = t.HiLevel[mode];
  for (int rank = 0; rank < 3; ++rank) {
    if (score < scores[rank]) continue;
    // Those below move down one place; the third place falls off.
    for (int r = 2; r > rank; --r) {
      // Working from the bottom up copies each place before it is overwritten: 80 into 90, 70, 50
      // gives 90, 80, 70.
      scores[r] = scores[r - 1];
      levels[r] = levels[r - 1];
    }
    scores[rank] = score;
    levels[rank] = level;
    return rank;
  }
  return -1;
}

void KeepUnsavedResult(HiScoreTable& t, const HiScoreResult& result) {
  std::vector<HiScoreResult>& kept = t.UnsavedResults;
  kept.push_back(result);
  auto same_mode = [&](const HiScoreResult& r) { return r.mode == result.mode; };
  if (std::count_if(kept.begin(), kept.end(), same_mode) <= 3) return;
  auto weakest = kept.end();
  // The strict < stays on the first of equal scores: 50, 40, 40, 60 loses its second entry.
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (same_mode(*it) && (weakest == kept.end() || it->score < weakest->score)) weakest = it;
  kept.erase(weakest);
}

bool HiScoreFileHasGone(const HiScoreTable& t, const HiScoreFileRead& current) {
  return current.status == HiScoreFileRead::Status::Missing &&
         t.HiScoreFileSeen.status == HiScoreFileRead::Status::Read;
}

}  // namespace br
