// What a game-over save writes from the table and the file as the save
// finds it, and what the save does to the table afterwards.
#pragma once

#include <string>

#include "store/hiscore_table.h"

namespace br {

// The file is there and differs from what this run last saw, but none of its
// fields decodes (as the title's line about such a file): whatever put it
// there, it holds no places to keep.
bool HiScoreFileHoldsNoList(const HiScoreTable& t, const HiScoreFileRead& current);

// What the game-over save writes, given what the file holds now: the table
// itself while the file is as this run last read or wrote it, so a single
// game changes nothing; otherwise the file's list with the results not yet
// saved ranked into it, so that a second game's places are kept. A file that
// this run read and that has gone since, or that holds no list now, gets the
// table too.
std::string ComposeHiScoreText(const HiScoreTable& t, const HiScoreFileRead& current);

// After the save: the table becomes the list as written, with any places
// that other games saved meanwhile; a failed save marks the file stale.
void NoteHiScoreSave(HiScoreTable& t, bool saved, const std::string& written);

}  // namespace br
