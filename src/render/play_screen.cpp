#include "render/play_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/internal_error.h"
#include "game/judge.h"
#include "game/life_gauge.h"
#include "render/canvas.h"
#include "render/palette.h"
#include "render/screen_texts.h"

namespace br {
namespace {

constexpr uint8_t kGridGrey = kDarkGrey;
constexpr uint8_t kHaloYellow = kYellow;
constexpr uint8_t kComboLit = kLightRed;
constexpr uint8_t kComboDim = kDarkGrey;

// Text positions are 16-bit on the canvas; anything further out is off the
// screen either way, so it is held at the edge of the range instead of wrapping.
int16_t ClampToInt16(int64_t v) {
  if (v < INT16_MIN) return INT16_MIN;
  if (v > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(v);
}

// A step past the end of the pattern is a fault of the program, not a rest.
bool IsNoteStep(const std::string& pattern, int32_t k) {
  if (k < 0 || static_cast<size_t>(k) >= pattern.size()) {
    InternalError("step %ld outside the pattern of %zu steps", static_cast<long>(k), pattern.size());
  }
  return pattern[static_cast<size_t>(k)] == '1';
}

void DrawLane(Canvas& c) {
  c.SetFillMode(FillMode::Solid);
  c.SetPenWidth(2);
  c.DrawBox(-1, 60, 300, 110);
  c.SetPenWidth(1);
}

// Grid lines and the notes that may be seen, for the judged steps on screen.
void DrawGridAndNotes(const GameState& g, Canvas& c) {
  const int32_t t = g.StepTicks;
  const int32_t q = g.Clock / t;
  const int32_t r = g.Clock % t;
  const int32_t judged = g.PatternTicks / t;
  const int32_t first = -50 / t;
  const int32_t last = 300 / t;
  for (int32_t j = first; j <= last; ++j) {
    const auto x = static_cast<float>(50 - r + j * t);
    const int32_t k = q + j;
    if (k < 0 || k >= judged) continue;
    if (k % 2 != 0) {
      c.DrawLine(x, 80, x, 90, Colour::Palette(kGridGrey));
    } else if (k % 4 == 2) {
      c.DrawLine(x, 60, x, 110, Colour::Palette(kGridGrey));
    } else {
      c.DrawLine(x, 40, x, 130);
    }
    if (!IsNoteStep(g.Pattern, k)) continue;
    const uint8_t state = g.NoteState[k];
    // Listening shows every note; playing only those already answered.
    if (g.Phase < state || g.IsInputMode == 1) c.DrawCircle(x, 85, 15.0f / state);
  }
}

struct PromptRow {
  uint8_t phase;
  bool at_phase_end;  // else: during the count-in
  SizedText text;
  int32_t shift;
  uint8_t palette;
};

// Near the end of a phase the prompt of the coming phase slides in; during the
// count-in the prompt of the current phase slides out.
constexpr std::array<PromptRow, 4> kPrompts = {{
    {0, true, texts::kPlayPrompt, -250, kLightRed},
    {1, true, texts::kListenPrompt, -253, kLightBlue},
    {0, false, texts::kListenPrompt, -250, kLightBlue},
    {1, false, texts::kPlayPrompt, -250, kLightRed},
}};

void DrawPrompt(const GameState& g, Canvas& c) {
  const int32_t t = g.StepTicks;
  const bool near_end = g.Clock >= 4 * t + g.PatternTicks - 350;
  for (const PromptRow& row : kPrompts) {
    if (g.Phase != row.phase || !(row.at_phase_end ? near_end : g.Clock < 0)) continue;
    const int64_t x = row.at_phase_end
                          ? int64_t{11} * t + g.PatternTicks - g.Clock + row.shift
                          : -int64_t{g.Clock} + row.shift;
    c.DrawText(row.text.text, ClampToInt16(x), 70, row.palette, row.text.size);
    return;
  }
}

void DrawHitMark(const GameState& g, Canvas& c) {
  for (int i = 0; i <= g.Flash; ++i) {
    c.DrawCircle(50, 85, static_cast<float>(15 + i), Colour::Palette(kHaloYellow));
    c.DrawCircle(50, 85, static_cast<float>(16 + i), Colour::Palette(kHaloYellow));
  }
  constexpr std::array<std::array<float, 2>, 4> kWhiteEdge = {{{48, 85}, {52, 85}, {50, 83}, {50, 87}}};
  for (const auto& p : kWhiteEdge) c.DrawCircle(p[0], p[1], 15, Colour::Palette(kWhite));
  constexpr std::array<std::array<float, 2>, 5> kBlackRing = {
      {{49, 85}, {51, 85}, {50, 84}, {50, 86}, {50, 85}}};
  for (const auto& p : kBlackRing) c.DrawCircle(p[0], p[1], 15);
}

void DrawLifeGauge(const GameState& g, Canvas& c) {
  const int16_t v = MaxOf(RoundLife(g.Life), 0);
  const double right = 150 + v / 480.0 * 100;
  c.FillBox(150, 5, static_cast<float>(right), 20, Colour::FromRgb(kGaugeColour));
  c.DrawBox(150, 5, 250, 20);
}

// Each slot's judgement word and combo count, one frame older than the state
// holds them; the slot after it is read as the frame found it when it has not
// been aged yet, so the dimming of an older combo starts where it always did.
void DrawSlots(const GameState& g, Canvas& c) {
  const int32_t slots = g.PatternTicks / g.StepTicks + g.IsInputMode;
  const int64_t last_step = static_cast<int64_t>(g.Pattern.size()) - 1;
  for (int32_t i = 0; i < slots; ++i) {
    const int16_t age = SlotAgeAfterFrame(g.SlotAge[i]);

    const std::string_view word = g.SlotText[i];
    if (!word.empty() && age > 0 && age < 31) {
      const int16_t a = MinOf(age, 20);
      c.DrawText(word, 29, static_cast<int16_t>(49 - a), kWhite, texts::kJudgementSize);
      c.DrawText(word, 30, static_cast<int16_t>(50 - a), static_cast<uint8_t>(word.size() - 2),
                 texts::kJudgementSize);
    }

    if (age != 0 && g.Combo > 1) {
      const int16_t a = MinOf(age, 10);
      const int16_t b = MaxOf(static_cast<int16_t>(age - 20), 0);
      const NumberedText& combo = texts::kCombo;
      const std::string text =
          std::string(combo.prefix) + std::to_string(g.SlotCombo[i]) + std::string(combo.suffix);
      c.DrawText(text, ClampToInt16(2 * a - 14 + b), 5, kWhite, combo.first_size);
      // Greyed once a later slot has started its own animation, or when old.
      const int64_t next = std::min<int64_t>(i + 1, last_step);
      const uint8_t next_age = next <= i ? SlotAgeAfterFrame(g.SlotAge[next]) : g.SlotAge[next];
      const uint8_t colour = (next_age != 0 || age > 30) ? kComboDim : kComboLit;
      c.DrawText(text, ClampToInt16(2 * a - 15 + b), 5, colour, combo.first_size);
    }
  }
}

// Grows with the combo and stays right-aligned at about x = 285.
void DrawScore(const GameState& g, Canvas& c) {
  const int16_t m = MinOf(ClampToInt16(g.Combo), 10);
  const std::string s = std::to_string(g.Score);
  const int64_t width = static_cast<int64_t>(s.size()) * (m + 8);
  const auto size = static_cast<uint8_t>(texts::kScore.first_size + m);
  c.DrawText(s, ClampToInt16(285 - width), 4, kWhite, size);
  c.DrawText(s, ClampToInt16(286 - width), 5, kBlack, size);
}

}  // namespace

void DrawPlayScreen(const GameState& g, Canvas& c, NoPresent no_present) {
  c.StretchClear(300);
  DrawLane(c);
  DrawGridAndNotes(g, c);
  if (g.Life > 0) DrawPrompt(g, c);
  c.SetFillMode(FillMode::Transparent);
  DrawHitMark(g, c);
  DrawLifeGauge(g, c);
  DrawSlots(g, c);
  DrawScore(g, c);
  c.DrawText(std::string(texts::kLevel.prefix) + std::to_string(LevelOf(g)), 100, 5, kBlack,
             texts::kLevel.first_size);
  if (no_present == NoPresent::Present && g.Life > 0) c.Present();
}

}  // namespace br
