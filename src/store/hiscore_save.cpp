#include "store/hiscore_save.h"

#include "store/hiscore_text.h"

namespace br {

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
