// The one record of every game variable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/step_table.h"

namespace br {

// A bar is four steps, in every mode.
inline constexpr int32_t kStepsPerBar = 4;

struct GameState {
  // Timeline in ticks; negative is the count-in. 32-bit so that a recall
  // pattern of any length keeps its ticks.
  int32_t Clock = 0;
  int16_t StepTicks = 0;  // 51 at set-up, never below 39
  uint8_t Speed = 0;      // ticks per frame, 4 to 6
  // 32-bit: a good player passes 255 bars of the input mode in minutes.
  uint32_t Stage = 0;
  int32_t PatternTicks = 0;  // end of the judged part of the timeline
  std::string Pattern;       // "1" note, "0" rest, one character a step

  StepTable<uint8_t> NoteState;     // 0 none, 1 waiting, 2 sounded or answered
  StepTable<uint8_t> BarNoteCount;  // notes in bar k
  StepTable<std::string_view> SlotText;  // judgement word; points at the word table
  StepTable<uint8_t> SlotAge;       // frames since the judgement, 0 idle
  StepTable<uint32_t> SlotCombo;    // combo reached by the slot's judgement

  float Life = 0;  // single precision: the gauge's arithmetic depends on it
  int32_t Score = 0;
  uint32_t Combo = 0;  // 32-bit: a combo may pass 255
  uint8_t Density = 0;      // 2 recall easy, 1 otherwise
  uint8_t IsInputMode = 0;  // 0 or 1
  uint8_t Phase = 0;        // 0 listen, 1 play
  uint8_t SlotBase = 0;     // 0..2, turns once per bar in the input mode
  uint8_t Flash = 0;
  int16_t HitNoteAge = 0;

  bool operator==(const GameState&) const = default;
};

// 0 recall easy, 1 recall hard, 2 input.
inline uint8_t ModeIndexOf(const GameState& g) {
  return static_cast<uint8_t>(2 - g.Density + g.IsInputMode);
}

// The stage count in the recall modes; Stage \ 5 + 1 in the input mode.
inline int32_t LevelOf(const GameState& g) {
  return static_cast<int32_t>(g.Stage / (4u * g.IsInputMode + 1u) + g.IsInputMode);
}

}  // namespace br
