#include "render/title_screen.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/shell.h"
#include "game/start_game.h"
#include "game/trace_events.h"
#include "render/canvas.h"
#include "render/palette.h"
#include "store/hiscore_text.h"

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

void DrawTitleFrame(Canvas& c, const GameState& g, uint8_t ModeIndex) {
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
    DrawHiScoreRow(c, g.HiScore[ModeIndex][rank], g.HiLevel[ModeIndex][rank], rank);
  }
}

}  // namespace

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

void TitleScreen(GameState& g, Host& host) {
  uint8_t ModeIndex = 0;
  uint8_t RepeatCount = 0;

  host.canvas.DrawBackgroundStrip();
  // A Space still held from the game-over prompt must not start a game.
  WaitForSpace(host, g, SpaceState::Up);
  WaitForSpace(host, g, SpaceState::Up);
  // After a failed save the file holds an older list than the table.
  if (!g.HiScoreFileStale) {
    g.HiScoreFileSeen = host.platform.ReadScoreFile();
    const ScoreFileRead& file = g.HiScoreFileSeen;
    if (file.status == ScoreFileRead::Status::Read) LoadHiScoresFromBytes(g, file.bytes);
    if (file.status != ScoreFileRead::Status::Missing) TraceLoad(host);
    if (file.status == ScoreFileRead::Status::Unreadable)
      std::fprintf(stderr,
                   "beatrecall: cannot read the best list %s; the file is left alone, and the "
                   "game goes on with the list it holds\n",
                   file.reason.c_str());
  }

  FramePacer frames;
  for (;;) {
    frames.WaitFrame(host, g);
    if (RepeatCount != 0) RepeatCount = static_cast<uint8_t>((RepeatCount + 1) % 7);
    // Every read is made: a read uses up a tap.
    if (KeyDown(host, Key::F) && RepeatCount == 0) {
      ModeIndex = static_cast<uint8_t>((ModeIndex + 2) % 3);
      RepeatCount = 1;
    }
    if (KeyDown(host, Key::J) && RepeatCount == 0) {
      ModeIndex = static_cast<uint8_t>((ModeIndex + 1) % 3);
      RepeatCount = 1;
    }
    const bool f_down = KeyDown(host, Key::F);
    const bool j_down = KeyDown(host, Key::J);
    if (!f_down && !j_down) RepeatCount = 0;

    DrawTitleFrame(host.canvas, g, ModeIndex);
    host.canvas.Present();
    if (KeyDown(host, Key::Space)) break;
  }
  StartGame(g, host, ModeIndex);
}

}  // namespace br
