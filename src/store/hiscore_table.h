// The best list: the three places of each mode, and what this run knows of
// the file that keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace br {

// What a read of the best list file found.
struct HiScoreFileRead {
  enum class Status : uint8_t {
    Missing,     // no ordinary file of that name
    Read,        // bytes holds the file's first bytes
    Unreadable,  // the file is there but could not be read; reason says why
  };
  Status status = Status::Missing;
  std::string bytes;
  std::string reason;

  bool operator==(const HiScoreFileRead&) const = default;
};

// Makes the text a save writes from the file as the save found it.
using HiScoreComposer = std::function<std::string(const HiScoreFileRead& current)>;

// A game's entry for the best list of its mode.
struct HiScoreResult {
  uint8_t mode = 0;
  int32_t score = 0;
  int32_t level = 0;

  bool operator==(const HiScoreResult&) const = default;
};

struct HiScoreTable {
  int32_t HiScore[3][3] = {};  // [mode][rank]
  int32_t HiLevel[3][3] = {};
  // Set while the file holds an older list than the table (a save failed):
  // the title screen then keeps the table instead of reloading it.
  bool HiScoreFileStale = false;
  // What this run last read from the file or wrote to it. A save that finds
  // anything else there (another game saved meanwhile) ranks the results
  // that are not yet saved into the file's list instead of writing its own.
  HiScoreFileRead HiScoreFileSeen;
  // In the order played; at most three a mode, since a fourth that is no
  // better could never keep a place.
  std::vector<HiScoreResult> UnsavedResults;

  bool operator==(const HiScoreTable&) const = default;
};

// Puts the score into the mode's three places; a tie goes above. Returns the
// rank taken, or -1.
int RankScore(HiScoreTable& t, uint8_t mode, int32_t score, int32_t level);

// Keeps a game's result until a save has put it in the file. Of four in one
// mode the lowest, and of equal lowest the earliest, could never keep a place
// however the file's list turns out, and is dropped.
void KeepUnsavedResult(HiScoreTable& t, const HiScoreResult& result);

// The file this run last read or wrote is missing now.
bool HiScoreFileHasGone(const HiScoreTable& t, const HiScoreFileRead& current);

}  // namespace br
