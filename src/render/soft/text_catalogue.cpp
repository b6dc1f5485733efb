#include "render/soft/text_catalogue.h"

#include <cstddef>
#include <string_view>

#include "game/judge.h"

namespace br {
namespace {

// The score's size grows with the combo, by one point a combo up to ten.
constexpr uint8_t kScoreSizeFirst = 12, kScoreSizeLast = 22;
// Scores, levels and combos: any 32-bit number, a sign included.
constexpr std::string_view kDigits = "-0123456789";
// "Lv." + level on the title's best list and the play screen; the combo
// count + " Combo!".
constexpr std::string_view kNumberWordLetters = "Lv. Combo!";

}  // namespace

std::vector<CatalogueText> FixedTexts() {
  std::vector<CatalogueText> texts = {
      {"Beatrecall", 36}, {"記憶（易）", 12}, {"記憶（難）", 12},  {"入力", 12},
      {"●", 12},          {"1st ", 12},       {"2nd ", 12},        {"3rd ", 12},
      {"GAME OVER", 24},  {"一位", 24},       {"ニ位", 24},        {"三位", 24},
      {"PRESS SPACE KEY", 12}, {"入力せよ", 24}, {"記憶せよ", 24},
  };
  for (std::string_view word : kJudgementWords) texts.push_back({std::string(word), 12});
  return texts;
}

std::vector<CatalogueText> NumberLetters() {
  std::vector<CatalogueText> letters;
  for (uint8_t size = kScoreSizeFirst; size <= kScoreSizeLast; ++size)
    for (char c : kDigits) letters.push_back({std::string(1, c), size});
  for (size_t i = 0; i < kNumberWordLetters.size(); ++i)
    if (kNumberWordLetters.find(kNumberWordLetters[i]) == i)
      letters.push_back({std::string(1, kNumberWordLetters[i]), 12});
  return letters;
}

}  // namespace br
