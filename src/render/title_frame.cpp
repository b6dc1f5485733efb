#include "render/title_frame.h"

#include <array>
#include <string>

#include "render/palette.h"
#include "render/screen_texts.h"

namespace br {
namespace {

struct TextAt {
  SizedText text;
  int16_t x, y;
  uint8_t colour;
};

// The layered title (two light-red, two white layers, light blue on top) and
// the three menu labels, each over a white copy one pixel right and down.
constexpr std::array<TextAt, 11> kTitleTexts = {{
    {texts::kTitle, 15, 22, kLightRed},
    {texts::kTitle, 16, 21, kLightRed},
    {texts::kTitle, 19, 22, kWhite},
    {texts::kTitle, 18, 21, kWhite},
    {texts::kTitle, 17, 20, kLightBlue},
    {texts::kModes[0], 51, 81, kWhite},
    {texts::kModes[0], 50, 80, kRed},
    {texts::kModes[1], 51, 101, kWhite},
    {texts::kModes[1], 50, 100, kRed},
    {texts::kModes[2], 51, 121, kWhite},
    {texts::kModes[2], 50, 120, kRed},
}};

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
    const uint8_t size = texts::kBestScoreDigit.first_size;
    c.DrawText(ch, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), shadow, size);
    c.DrawText(ch, x, y, word, size);
  }
  // The level in full: input-mode levels pass 255.
  const std::string level_text = std::string(texts::kLevel.prefix) + std::to_string(level);
  c.DrawText(level_text, 161, static_cast<int16_t>(y + 1), shadow, texts::kLevel.first_size);
  c.DrawText(level_text, 160, y, word, texts::kLevel.first_size);
}

}  // namespace

void DrawTitleFrame(Canvas& c, const HiScoreTable& hi, uint8_t ModeIndex) {
  c.StretchClear(300);
  for (const TextAt& t : kTitleTexts) c.DrawText(t.text.text, t.x, t.y, t.colour, t.text.size);

  const int16_t row = static_cast<int16_t>(20 * ModeIndex);
  const SizedText& cursor = texts::kCursor;
  c.DrawText(cursor.text, 21, static_cast<int16_t>(row + 83), kWhite, cursor.size);
  c.DrawText(cursor.text, 20, static_cast<int16_t>(row + 82), kBlue, cursor.size);
  c.DrawLine(21, row + 98, 121, row + 98, Colour::Palette(kWhite));
  c.DrawLine(20, row + 97, 120, row + 97, Colour::Palette(kBlue));

  for (uint8_t rank = 0; rank < 3; ++rank) {
    const int16_t y = static_cast<int16_t>(20 * rank + 80);
    const SizedText& label = texts::kRanks[rank];
    c.DrawText(label.text, 131, static_cast<int16_t>(y + 1), ShadowColour(rank), label.size);
    c.DrawText(label.text, 130, y, WordColour(rank), label.size);
    DrawHiScoreRow(c, hi.HiScore[ModeIndex][rank], hi.HiLevel[ModeIndex][rank], rank);
  }
}

}  // namespace br
