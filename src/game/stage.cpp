#include "game/stage.h"

#include <cmath>

#include "game/setup.h"
#include "game/trace_events.h"

namespace br {
namespace {

// Recall modes: stages 10 to 19 replace bars 0 to 9; before and after, the
// pattern grows.
constexpr uint32_t kFirstReplacingStage = 10;
constexpr uint32_t kLastReplacingStage = 19;
constexpr uint8_t kTopSpeed = 6;
constexpr int16_t kShortestStep = 39;
// Length in ticks of the step the tempo settles on after a speed step.
constexpr double kStepTicksAtSpeedStep = 40.0;

void ChangePattern(GameState& g, Host& host, uint32_t s) {
  // The trailing rest; a recall game's set-up leaves the pattern empty here.
  if (!g.Pattern.empty()) g.Pattern.pop_back();
  std::string bar = MakeBar(g, host);

  if (g.IsInputMode) {
    g.Pattern.erase(0, kStepsPerBar);
    g.Pattern += bar;
  } else if (s >= kFirstReplacingStage && s <= kLastReplacingStage) {
    const size_t at = (s - kFirstReplacingStage) * kStepsPerBar;
    // One re-draw keeps a replacement from silently being no change; the
    // second bar stands even if it is equal again.
    if (g.Pattern.compare(at, kStepsPerBar, bar) == 0) bar = MakeBar(g, host);
    g.Pattern.replace(at, kStepsPerBar, bar);
  } else {
    g.Pattern += bar;
  }
  g.Pattern += '0';
}

void AllocateStepTables(GameState& g) {
  const int64_t length = static_cast<int64_t>(g.Pattern.size());
  const int64_t slots = length + 3 * g.IsInputMode;
  g.NoteState.Allocate(slots);
  g.SlotText.Allocate(slots);
  g.SlotAge.Allocate(slots);
  g.SlotCombo.Allocate(slots);
  g.BarNoteCount.Allocate(length / kStepsPerBar + 1);
}

void RampTempo(GameState& g, uint32_t s) {
  if (g.Speed == kTopSpeed && g.StepTicks == kShortestStep) return;
  // Every advance in the recall modes, every fifth in the input mode.
  if (s % (4u * g.IsInputMode + 1u) == 0) --g.StepTicks;
  if (g.Speed != kTopSpeed && g.StepTicks == kShortestStep) {
    ++g.Speed;
    // The same step length in frames at the faster speed.
    const double ticks = static_cast<double>(g.Speed) / (g.Speed - 1) * kStepTicksAtSpeedStep;
    g.StepTicks = static_cast<int16_t>(std::nearbyint(ticks));
  }
}

void SetTimeline(GameState& g) {
  const int32_t length = static_cast<int32_t>(g.Pattern.size());
  const int32_t step = g.StepTicks;
  // Recall: the whole pattern, trailing rest included. Input: 3 x Speed steps.
  g.PatternTicks = g.IsInputMode ? 3 * g.Speed * step : length * step;
  g.Clock = -8 * step;  // two bars of count-in
}

// Notes back to waiting and bar counts, from the pattern. In the recall modes
// the trailing rest is not visited; the input mode's extra slots never are.
void RebuildNoteTables(GameState& g) {
  const int64_t last = static_cast<int64_t>(g.Pattern.size()) + g.IsInputMode - 2;
  for (int64_t i = 0; i <= last; ++i) {
    const int64_t bar = i / kStepsPerBar;
    if (i % kStepsPerBar == 0) g.BarNoteCount[bar] = 0;
    g.NoteState[i] = 0;
    if (g.Pattern[static_cast<size_t>(i)] == '1') {
      g.NoteState[i] = 1;
      ++g.BarNoteCount[bar];
    }
  }
}

}  // namespace

void NextStage(GameState& g, Host& host, KeepPattern keep, NoResize no_resize) {
  if (keep == KeepPattern::Advance) {
    const uint32_t s = g.Stage;
    host.platform.Reseed();
    ChangePattern(g, host, s);
    if (no_resize == NoResize::Resize) AllocateStepTables(g);
    RampTempo(g, s);
    SetTimeline(g);
    g.Phase = g.IsInputMode;
    ++g.Stage;
  }
  RebuildNoteTables(g);
  TraceStage(host, g);
}

}  // namespace br
