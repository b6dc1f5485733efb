// The best list on disk: "hiscore.sav", eighteen fields of scrambled binary digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace br {

inline constexpr const char* kHiScoreFileName = "hiscore.sav";

// 36 printable characters, no comma, no quote, no two equal neighbours.
extern const std::string_view ScrambleTable;

std::string ToBinaryDigits(int32_t v);
std::string ScrambleDigits(std::string_view digits);
// ">" when the stored text does not decode.
std::string UnscrambleDigits(std::string_view stored);
int32_t FromBinaryDigits(std::string_view digits);

// Replaces the file whole, never leaving a damaged one: on failure the old
// file stays, one line on stderr says why, and the result is false.
bool SaveHiScores(const GameState& g, const std::string& path = kHiScoreFileName);

// Replaces the eighteen entries from the file; bounded however large or
// damaged the file is, and every entry ends 0 or more.
void LoadHiScores(GameState& g, const std::string& path = kHiScoreFileName);

// True only for an ordinary file of that name.
bool HiScoreFileExists(const std::string& path = kHiScoreFileName);

}  // namespace br
