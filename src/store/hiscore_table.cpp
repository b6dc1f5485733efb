#include "store/hiscore_table.h"

#include <algorithm>

#include "store/hiscore_text.h"

namespace br {

int RankScore(HiScoreTable& t, uint8_t mode, int32_t score, int32_t level) {
  int32_t* scores = t.HiScore[mode];
  int32_t* levels = t.HiLevel[mode];
  for (int rank = 0; rank < 3; ++rank) {
    if (score < scores[rank]) continue;
    // Those below move down one place; the third place falls off.
    for (int r = 2; r > rank; --r) {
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
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (same_mode(*it) && (weakest == kept.end() || it->score < weakest->score)) weakest = it;
  kept.erase(weakest);
}

bool HiScoreFileHasGone(const HiScoreTable& t, const HiScoreFileRead& current) {
  return current.status == HiScoreFileRead::Status::Missing &&
         t.HiScoreFileSeen.status == HiScoreFileRead::Status::Read;
}

bool HiScoreFileHoldsNoList(const HiScoreTable& t, const HiScoreFileRead& current) {
  const HiScoreFileRead& seen = t.HiScoreFileSeen;
  return current.status == HiScoreFileRead::Status::Read &&
         !(seen.status == current.status && seen.bytes == current.bytes) &&
         DecodedFieldCount(current.bytes) == 0;
}

std::string ComposeHiScoreText(const HiScoreTable& t, const HiScoreFileRead& current) {
  const HiScoreFileRead& seen = t.HiScoreFileSeen;
  // A list deleted meanwhile, or replaced by bytes that hold none, is not an
  // empty list: the places the title showed go back with this game's result.
  if ((current.status == seen.status && current.bytes == seen.bytes) ||
      HiScoreFileHasGone(t, current) || HiScoreFileHoldsNoList(t, current))
    return HiScoreText(t);
  HiScoreTable theirs;
  if (current.status == HiScoreFileRead::Status::Read) LoadHiScoresFromBytes(theirs, current.bytes);
  for (const HiScoreResult& r : t.UnsavedResults) RankScore(theirs, r.mode, r.score, r.level);
  return HiScoreText(theirs);
}

void NoteHiScoreSave(HiScoreTable& t, bool saved, const std::string& written) {
  t.HiScoreFileStale = !saved;
  if (!saved) return;
  LoadHiScoresFromBytes(t, written);
  t.HiScoreFileSeen = {HiScoreFileRead::Status::Read, written, {}};
  t.UnsavedResults.clear();
}

}  // namespace br
