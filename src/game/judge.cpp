#include "game/judge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "game/trace_events.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

constexpr double kMissCost = 160.0;
constexpr int64_t kWidestDistance = std::numeric_limits<int32_t>::max();

// Everything an outcome changes, read off one row.
struct Effects {
  Outcome outcome;
  uint8_t flash;          // 0: Flash unchanged
  bool sounds;            // HitNoteOn, HitNoteAge = 1
  int32_t score_base;     // divided by the note count
  bool score_with_combo;  // times the ComboFactor, then rounded
  double recall_life;     // change, divided by the note count
  bool life_with_combo;   // recall change times the ComboFactor
  double input_cost;      // divided by the note count, times (Speed - 3)
  enum class ComboChange : uint8_t { Up, Reset } combo;
  enum class SlotComboChange : uint8_t { NewCombo, Zero, Keep } slot_combo;
};

using CC = Effects::ComboChange;
using SC = Effects::SlotComboChange;

// Perfect, Great, Good, Bad, Miss by distance. A Good or a Bad still restores
// life with the combo it ends.
constexpr Effects kEffects[] = {
    {Outcome::Perfect, 15, true, 4800, true, 20.0, true, 0.0, CC::Up, SC::NewCombo},
    {Outcome::Great, 10, true, 3600, true, 15.0, true, 5.0, CC::Up, SC::NewCombo},
    {Outcome::Good, 5, true, 2400, false, 10.0, true, 10.0, CC::Reset, SC::Zero},
    {Outcome::Bad, 2, true, 1200, false, 5.0, true, 20.0, CC::Reset, SC::Keep},
    {Outcome::Miss, 0, false, 0, false, -kMissCost, false, kMissCost, CC::Reset, SC::Keep},
};

// The input mode's Great is free up to this stage.
constexpr uint32_t kLastFreeGreatStage = 50;

int32_t ClampScore(double value) {
  constexpr double kTop = std::numeric_limits<int32_t>::max();
  constexpr double kBottom = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp(value, kBottom, kTop));
}

int32_t ClampScore(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void SetLife(GameState& g, double life) { g.Life = static_cast<float>(life); }

void ShowMiss(GameState& g, int64_t slot) {
  g.SlotAge[slot] = 1;
  g.SlotText[slot] = WordOf(Outcome::Miss);
}

Outcome OutcomeOf(int64_t distance, int64_t speed) {
  if (distance == 0) return Outcome::Perfect;
  if (distance <= speed) return Outcome::Great;
  if (distance <= 2 * speed) return Outcome::Good;
  if (distance <= 3 * speed) return Outcome::Bad;
  return Outcome::Miss;
}

void ApplyEffects(GameState& g, Host& host, const Effects& e, int64_t slot, int32_t notes) {
  const double m = ComboFactor(g.Combo);  // the combo before this judgement
  const double life = g.Life;

  // SlotAge was set with the note's state.
  if (e.flash != 0) g.Flash = e.flash;
  g.SlotText[slot] = WordOf(e.outcome);
  if (e.sounds) {
    Send(host.midi, HitNoteOn);
    g.HitNoteAge = 1;
  }

  const int32_t base = e.score_base / notes;
  if (e.score_with_combo) {
    g.Score = ClampScore(std::nearbyint(m * base + g.Score));
  } else {
    g.Score = ClampScore(static_cast<int64_t>(g.Score) + base);
  }

  if (!g.IsInputMode) {
    SetLife(g, life + (e.life_with_combo ? m : 1.0) * (e.recall_life / notes));
  } else if (e.input_cost != 0.0 &&
             (e.outcome != Outcome::Great || g.Stage > kLastFreeGreatStage)) {
    SetLife(g, life - (e.input_cost / notes) * (g.Speed - 3));
  }

  if (e.combo == CC::Up) {
    ++g.Combo;
  } else {
    g.Combo = 0;
  }
  if (e.slot_combo == SC::NewCombo) {
    g.SlotCombo[slot] = g.Combo;
  } else if (e.slot_combo == SC::Zero) {
    g.SlotCombo[slot] = 0;
  }
}

}  // namespace

int16_t MinOf(int16_t a, int16_t b) { return a > b ? b : a; }

int16_t MaxOf(int16_t a, int16_t b) { return a < b ? b : a; }

double ComboFactor(uint32_t combo) {
  // Wide arithmetic: a long combo must not wrap to a small factor.
  const int64_t c = combo;
  return (static_cast<double>(std::min<int64_t>(c, 10)) * 0.05 + 1) +
         static_cast<double>(std::max<int64_t>(c - 10, 0)) * 0.01;
}

void JudgePress(GameState& g, Host& host, int32_t n) {
  const int64_t slot = n + kStepsPerBar * int64_t{g.SlotBase};

  if (g.NoteState[n] != 1) {
    // A rest, or a note already played or answered: the note count plays no
    // part in the cost.
    TraceJudge(host, n, -1, Outcome::Miss);
    ShowMiss(g, slot);
    if (g.IsInputMode) {
      SetLife(g, g.Life - static_cast<double>(160 * (g.Speed - 3)));
    } else {
      SetLife(g, g.Life - kMissCost);
    }
    g.Combo = 0;
    return;
  }

  g.NoteState[n] = 2;
  g.SlotAge[slot] = 1;
  const int64_t distance = std::llabs(int64_t{g.Clock} - int64_t{n} * g.StepTicks);
  const Outcome outcome = OutcomeOf(distance, g.Speed);
  TraceJudge(host, n, static_cast<int32_t>(std::min<int64_t>(distance, kWidestDistance)),
             outcome);
  ApplyEffects(g, host, kEffects[static_cast<size_t>(outcome)], slot, g.BarNoteCount[n / kStepsPerBar]);
}

void MarkPassedNote(GameState& g, Host& host, int32_t c) {
  TracePassed(host, c);
  const int64_t slot = c + kStepsPerBar * int64_t{g.SlotBase};
  const int32_t notes = g.BarNoteCount[c / kStepsPerBar];
  ShowMiss(g, slot);
  // No Speed term here, in either mode family.
  SetLife(g, g.Life - kMissCost / notes);
  g.Combo = 0;
}

void AgeSlots(GameState& g) {
  const int32_t slots = g.PatternTicks / g.StepTicks + g.IsInputMode;
  for (int32_t i = 0; i < slots; ++i) g.SlotAge[i] = SlotAgeAfterFrame(g.SlotAge[i]);
}

}  // namespace br
