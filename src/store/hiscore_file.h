// The best list on disk: "hiscore.sav", eighteen fields of scrambled binary digits.
#pragma once

#include <string>

#include "game/game_state.h"
#include "game/platform.h"

namespace br {

inline constexpr const char* kHiScoreFileName = "hiscore.sav";

// The file at `path` as it is now: Missing unless an ordinary file stands
// there; at most kHiScoreReadLimit bytes of it.
ScoreFileRead ReadScoreFileAt(const std::string& path);

// Replaces the file at `path` whole with compose(the file as it is now), never
// leaving a damaged one: on failure the old file stays, one line on stderr
// says why, and the result is false.
bool SaveScoreFileAt(const std::string& path, const ScoreComposer& compose);

// The whole table, written as SaveScoreFileAt writes it. on failure the old
// file stays, one line on stderr says why, and the result is false.
bool SaveHiScores(const GameState& g, const std::string& path = kHiScoreFileName);

// Replaces the eighteen entries from the file; bounded however large or
// damaged the file is, and every entry ends 0 or more.
void LoadHiScores(GameState& g, const std::string& path = kHiScoreFileName);

// True only for an ordinary file of that name.
bool HiScoreFileExists(const std::string& path = kHiScoreFileName);

}  // namespace br
