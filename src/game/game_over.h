// "GAME OVER", the ranking into the best list, the Space waits and the save.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

void GameOverSequence(GameState& g, Host& host);

// Puts the score into the mode's three places; a tie goes above. Returns the
// rank taken, or -1.
int RankScore(GameState& g, uint8_t mode, int32_t score, int32_t level);

// Keeps a game's result until a save has put it in the file. Of four in one
// mode the lowest, and of equal lowest the earliest, could never keep a place
// however the file's list turns out, and is dropped.
void KeepUnsavedResult(GameState& g, const HiScoreResult& result);

// What the game-over save writes, given what the file holds now: the game's
// own table while the file is as this run last read or wrote it, so a single
// game changes nothing; otherwise the file's list with the results not yet
// saved ranked into it, so that a second game's places are kept. A file that
// this run read and that has gone since gets the game's own table too.
std::string ComposeHiScoreText(const GameState& g, const ScoreFileRead& current);

// The file this run last read or wrote is missing now.
bool FileHasGone(const GameState& g, const ScoreFileRead& current);

}  // namespace br
