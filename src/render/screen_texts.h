// Every text the screens draw, with the size they draw it at: the screens
// take their texts from here, and the glyph atlas is made from here, so a
// text cannot be drawn that the atlas was not made for.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/judge.h"

namespace br {

struct SizedText {
  std::string_view text;
  uint8_t size;
};

// A number drawn between a fixed prefix and suffix, at any size from first to
// last; the number may be any the game holds (32-bit, its sign included).
struct NumberedText {
  std::string_view prefix, suffix;
  uint8_t first_size, last_size;
};

namespace texts {

// The title screen.
inline constexpr SizedText kTitle{"Beatrecall", 36};
inline constexpr std::array<SizedText, 3> kModes = {{
    {"記憶（易）", 12}, {"記憶（難）", 12}, {"入力", 12}}};
inline constexpr SizedText kCursor{"●", 12};
inline constexpr std::array<SizedText, 3> kRanks = {{{"1st ", 12}, {"2nd ", 12}, {"3rd ", 12}}};
// The best list's scores, one digit at a time on a grid of cells.
inline constexpr NumberedText kBestScoreDigit{"", "", 12, 12};

// The title's best list and the play screen.
inline constexpr NumberedText kLevel{"Lv.", "", 12, 12};

// The play screen.
inline constexpr SizedText kPlayPrompt{"入力せよ", 24};
inline constexpr SizedText kListenPrompt{"記憶せよ", 24};
inline constexpr uint8_t kJudgementSize = 12;  // the words of game/judge.h
inline constexpr NumberedText kCombo{"", " Combo!", 12, 12};
// The score grows with the combo, one point a combo up to ten.
inline constexpr NumberedText kScore{"", "", 12, 22};

// The game over.
inline constexpr SizedText kGameOver{"GAME OVER", 24};
// "ニ" is the katakana letter U+30CB.
inline constexpr std::array<SizedText, 3> kPlaces = {{{"一位", 24}, {"ニ位", 24}, {"三位", 24}}};
inline constexpr SizedText kPressSpace{"PRESS SPACE KEY", 12};

inline constexpr std::array<NumberedText, 4> kNumbered = {kBestScoreDigit, kLevel, kCombo, kScore};

}  // namespace texts

// The fixed texts above, each once, the judgement words among them.
inline std::vector<SizedText> FixedScreenTexts() {
  using namespace texts;
  std::vector<SizedText> all = {kTitle, kCursor, kPlayPrompt, kListenPrompt, kGameOver, kPressSpace};
  for (const auto* group : {&kModes, &kRanks, &kPlaces})
    all.insert(all.end(), group->begin(), group->end());
  for (std::string_view word : kJudgementWords) all.push_back({word, kJudgementSize});
  return all;
}

}  // namespace br
