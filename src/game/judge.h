// Judgement of presses, the cost of passed notes, score, combo and life.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/game_state.h"
#include "game/host.h"

namespace br {

enum class Outcome : uint8_t { Perfect, Great, Good, Bad, Miss };

// The words as stored in SlotText; their lengths choose their colours.
inline constexpr std::array<std::string_view, 5> kJudgementWords = {
    "Perfect!!     ", "Great!     ", "Good", "Bad  ", "Miss    "};
inline std::string_view WordOf(Outcome o) { return kJudgementWords[static_cast<size_t>(o)]; }

int16_t MinOf(int16_t a, int16_t b);
int16_t MaxOf(int16_t a, int16_t b);

// M = (min(Combo, 10) * 0.05 + 1) + max(Combo - 10, 0) * 0.01, in double.
double ComboFactor(uint32_t combo);

// A counted press in the play phase at step n, 0 <= n < PatternTicks \ StepTicks.
void JudgePress(GameState& g, Host& host, int32_t n);

// A waiting note c that the timeline has passed: a Miss at its slot.
void MarkPassedNote(GameState& g, Host& host, int32_t c);

// A slot's age one frame later: a judgement shows for 49 frames, then the
// slot is idle (0) again.
inline uint8_t SlotAgeAfterFrame(uint8_t age) {
  return age != 0 ? static_cast<uint8_t>((age + 1) % 50) : 0;
}

// The slots the play screen shows, one frame older. Once for every drawing of
// the play screen, right after it: the drawing shows each slot at the age
// this gives it.
void AgeSlots(GameState& g);

}  // namespace br
