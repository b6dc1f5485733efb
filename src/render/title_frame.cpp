#include "render/title_frame.h"

#include <array>
#include <string>

#include "render/palette.h"

namespace br {
namespace {

struct TextAt {
  const char* text;
  int16_t x, y;
  uint8_t colour, size;
};

// The layered title (two light-red, two white layers, light blue on top) and
// the three menu labels, each over a white copy one pixel right and down.
constexpr std::array<TextAt, 11> kTitleTexts = {{
    {"Beatrecall", 15, 22, kLightRed, 36},
    {"Beatrecall", 16, 21, kLightRed, 36},
    {"Beatrecall", 19, 22, kWhite, 36},
    {"Beatrecall", 18, 21, kWhite, 36},
    {"Beatrecall", 17, 20, kLightBlue, 36},
    {"記憶（易）", 51, 81, kWhite, 12},
    {"記憶（易）", 50, 80, kRed, 12},
    {"記憶（難）", 51, 101, kWhite, 12},
    {"記憶（難）", 50, 100, kRed, 12},
    {"入力", 51, 121, kWhite, 12},
    {"入力", 50, 120, kRed, 12},
}};

constexpr std::array<const char*, 3> kRankLabels = {"1st ", "2nd ", "3rd "};

// The colours of a best-list row match its rank label.
uint8_t ShadowColour(uint8_t rank) { return rank == 0 ? kYellow : kWhite; }
uint8_t WordColour(uint8_t rank) { return rank == 2 ? kRed : kLightRed; }

void DrawHiScoreRow(Canvas& c, int32_t score, int32_t level, uint8_t rank) {
  const uint8_t shadow = ShadowColour(rank);
  const uint8_t word = WordColour(rank);
  const int16_t y = static_cast<int16_t>(20 * rank + 80);
  // One 10-pixel cell per character, right-aligned on the cell at x = 280,
  // whatever the width of the face's digits.
  const std::string digits = std::to_string(score);
  for (size_t i = 0; i < digits.size(); ++i) {
    const std::string ch(1, digits[digits.size() - 1 - i]);
    const auto x = static_cast<int16_t>(280 - 10 * static_cast<int>(i));
    c.DrawText(ch, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), shadow, 12);
    c.DrawText(ch, x, y, word, 12);
  }
  // The level in full: input-mode levels pass 255.
  const std::string level_text = "Lv." + std::to_string(level);
  c.DrawText(level_text, 161, static_cast<int16_t>(y + 1), shadow, 12);
  c.DrawText(level_text, 160, y, word, 12);
}

}  // namespace

void DrawTitleFrame(Canvas& c, const HiScoreTable& hi, uint8_t ModeIndex) {
  c.StretchClear(300);
  for (const TextAt& t : kTitleTexts) c.DrawText(t.text, t.x, t.y, t.colour, t.size);

  const int16_t row = static_cast<int16_t>(20 * ModeIndex);
  c.DrawText("●", 21, static_cast<int16_t>(row + 83), kWhite, 12);
  c.DrawText("●", 20, static_cast<int16_t>(row + 82), kBlue, 12);
  c.DrawLine(21, row + 98, 121, row + 98, Colour::Palette(kWhite));
  c.DrawLine(20, row + 97, 120, row + 97, Colour::Palette(kBlue));

  for (uint8_t rank = 0; rank < 3; ++rank) {
    const int16_t y = static_cast<int16_t>(20 * rank + 80);
    c.DrawText(kRankLabels[rank], 131, static_cast<int16_t>(y + 1), ShadowColour(rank), 12);
    c.DrawText(kRankLabels[rank], 130, y, WordColour(rank), 12);
    DrawHiScoreRow(c, hi.HiScore[ModeIndex][rank], hi.HiLevel[ModeIndex][rank], rank);
  }
}

}  // namespace br
