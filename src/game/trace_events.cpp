/*
 * Turns game events into single lines of text for an optional trace, reading the state without
 * changing it. Callers choose the moment, so a line shows the values as they stand mid-update.
 */
#include "game/trace_events.h"

#include <string>

namespace br {
namespace {

// Indexed by Outcome's value, so the order must follow the enum.
constexpr const char* kOutcomeNames[] = {"perfect", "great", "good", "bad", "miss"};

// Entries run together without separators, which stays readable while each is one digit: note
// states 0 to 2, bar counts up to 4.
template <typename T>
std::string Digits(const StepTable<T>& table) {
  std::string s;
  for (int64_t i = 0; i < table.Size(); ++i) s += std::to_string(table[i]);
  return s;
}

}  // namespace

void TraceStart(Host& host, uint8_t mode) {
  if (host.trace) host.trace->Line("start " + std::to_string(mode));
}

// At an input-mode bar change this runs before Clock is set to 0, so step=50 shows clock=-400.
void TraceStage(Host& host, const GameState& g) {
  if (!host.trace) return;
  host.trace->Line("stage " + std::to_string(g.Stage) + " pattern=" + g.Pattern +
                   " notes=" + Digits(g.NoteState) + " bars=" + Digits(g.BarNoteCount) +
                   " clock=" + std::to_string(g.Clock) + " end=" +
                   std::to_string(g.PatternTicks) + " step=" + std::to_string(g.StepTicks) +
                   " speed=" + std::to_string(g.Speed) + " phase=" + std::to_string(g.Phase));
}

// A press on a rest gives "judge 5 - miss"; at speed 4, one 20 ticks off a waiting note gives
// "judge 5 20 miss".
void TraceJudge(Host& host, int32_t n, int32_t distance, Outcome outcome) {
  if (!host.trace) return;
  host.trace->Line("judge " + std::to_string(n) + " " +
                   (distance < 0 ? std::string("-") : std::to_string(distance)) + " " +
                   kOutcomeNames[static_cast<int>(outcome)]);
}

void TracePassed(Host& host, int32_t c) {
  if (host.trace) host.trace->Line("passed " + std::to_string(c));
}

// Written after the clock advance, so clock= is the tick the next frame works from.
void TraceFrame(Host& host, const GameState& g) {
  if (!host.trace) return;
  host.trace->Line("frame clock=" + std::to_string(g.Clock) + " phase=" +
                   std::to_string(g.Phase) + " life=" + FormatReal(g.Life) + " score=" +
                   std::to_string(g.Score) + " combo=" + std::to_string(g.Combo) + " flash=" +
                   std::to_string(g.Flash) + " hit=" + std::to_string(g.HitNoteAge) + " base=" +
                   std::to_string(g.SlotBase));
}

void TraceGameOver(Host& host, int32_t score, int32_t level, int rank) {
  if (!host.trace) return;
  host.trace->Line("gameover " + std::to_string(score) + " " + std::to_string(level) + " " +
                   (rank < 0 ? std::string("-") : std::to_string(rank)));
}

void TraceLoad(Host& host) {
  if (host.trace) host.trace->Line("load");
}

void TraceSave(Host& host) {
  if (host.trace) host.trace->Line("save");
}

}  // namespace br
