#include "flow/play_loop.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "flow/shell.h"
#include "flow/game_over.h"
#include "game/judge.h"
#include "game/life_gauge.h"
#include "game/metronome.h"
#include "game/stage.h"
#include "game/trace_events.h"
#include "render/canvas.h"
#include "render/play_screen.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

constexpr std::array<Key, kKeyCount> kAnswerKeys = {Key::Space, Key::F, Key::J};

// The play screen revealed from the right over 38 frames; the timeline runs
// so that it stands at the count-in's start again afterwards.
Task<> OpeningWipe(GameState& g, Host& host, FramePacer& frames) {
  host.canvas.DrawBackgroundStrip();
  g.Clock -= 38 * g.Speed;
  for (uint8_t i = 0; i <= 150; i = static_cast<uint8_t>(i + 4)) {
    co_await frames.WaitFrame(host);
    g.Clock += g.Speed;
    DrawPlayScreen(g, host.canvas, kNoPresent);
    AgeSlots(g);
    host.canvas.StretchClear(300 - 2 * i);
    host.canvas.Present();
  }
}

void AgeHitNote(GameState& g) {
  if (g.HitNoteAge != 0) g.HitNoteAge = static_cast<int16_t>(g.HitNoteAge + g.Speed);
}

// Six reads a frame, each one made whatever the others gave: the platform
// reports a short tap to the next read of that key, so a skipped read would
// move a tap to another frame.
void ReadKeys(GameState& g, Host& host, PlayKeys& keys) {
  for (int k = 0; k < kKeyCount; ++k) {
    const bool down = KeyDown(host, kAnswerKeys[k]);
    if (keys.KeyLatch[k] == 0 && down && g.Phase == 1) {
      keys.KeyLatch[k] = 1;
      keys.NewPress = 1;
    }
  }
  for (int k = 0; k < kKeyCount; ++k) {
    const bool down = KeyDown(host, kAnswerKeys[k]);
    if (keys.KeyLatch[k] == 1 && !down) keys.KeyLatch[k] = 0;
  }
}

double HalfStep(const GameState& g) { return g.StepTicks / 2.0; }

// Nearest whole tick, halves to even, as a step number.
int32_t StepOfTick(double tick, int32_t step_ticks) {
  return static_cast<int32_t>(std::nearbyint(tick)) / step_ticks;
}

// A press is judged against the nearest step; listening, the game plays each
// note in the first frame that reaches its tick.
void PressOrPlayback(GameState& g, Host& host, const PlayKeys& keys) {
  const int32_t n = StepOfTick(g.Clock + HalfStep(g), g.StepTicks);
  if (keys.NewPress == 1 && g.Phase == 1 && n >= 0 && n < g.PatternTicks / g.StepTicks) {
    JudgePress(g, host, n);
  } else if (g.Phase == 0 && g.Clock + g.Speed > 0 && g.Clock < g.PatternTicks) {
    const int32_t k = g.Clock / g.StepTicks;
    if (g.NoteState[k] == 1) {
      g.Flash = 15;
      g.NoteState[k] = 2;
      Send(host.midi, HitNoteOn);
      g.HitNoteAge = 1;
    }
  }
}

// A waiting note is charged in the last frame in which presses could no longer
// reach it but Clock - h still lies in its step.
void CheckPassedNote(GameState& g, Host& host) {
  if (g.Phase != 1) return;
  const double late = g.Clock - HalfStep(g);
  if (!(late > 0 && late < g.PatternTicks)) return;
  const int32_t c = StepOfTick(late, g.StepTicks);
  const int32_t b = StepOfTick(late + g.Speed, g.StepTicks);
  if (b == c + 1 && g.NoteState[c] == 1) MarkPassedNote(g, host, c);
}

// Returns false when the game is over: only at the end of a play phase or of
// an input-mode bar.
bool ChangePhaseOrStage(GameState& g, Host& host) {
  const int32_t t = g.StepTicks;
  if (g.IsInputMode == 0) {
    if (g.Clock < g.PatternTicks + 3 * t) return true;
    if (g.Phase == 0) {
      g.Clock = -8 * t;
      g.Phase = 1;
      NextStage(g, host, kKeepPattern, kResizeTables);
      return true;
    }
    if (g.Phase == 1) {
      if (g.Life <= 0) return false;
      NextStage(g, host, kAdvancePattern, kResizeTables);
    }
    return true;
  }
  if (g.Clock < 4 * t) return true;
  if (g.Life <= 0) return false;
  // The note at step 4 becomes step 0: one answered just before the bar ended
  // must not be waiting again.
  const uint8_t carried = g.NoteState[4];
  g.SlotBase = static_cast<uint8_t>((g.SlotBase + 1) % 3);
  NextStage(g, host, kAdvancePattern, g.IsInputMode != 0 ? kKeepTables : kResizeTables);
  g.Clock = 0;
  g.NoteState[0] = carried;
  return true;
}

}  // namespace

void BeforeFrameWait(GameState& g) { AgeHitNote(g); }

bool PlayFrame(GameState& g, Host& host, PlayKeys& keys) {
  keys.NewPress = 0;
  AgeHitNote(g);
  SoundMetronome(g, host.midi);
  ReadKeys(g, host, keys);
  PressOrPlayback(g, host, keys);
  CheckPassedNote(g, host);
  g.Clock += g.Speed;
  if (g.Flash != 0) --g.Flash;
  if (!ChangePhaseOrStage(g, host)) return false;
  g.Life = MinOf(RoundLife(g.Life), 480);
  TraceFrame(host, g);
  DrawPlayScreen(g, host.canvas, kPresentFrame);
  AgeSlots(g);
  return true;
}

Task<> PlayGame(GameState& g, HiScoreTable& hi, Host& host) {
  PlayKeys keys;
  // The wipe's frames lead straight into the count-in: one loop of frames.
  FramePacer frames;
  co_await OpeningWipe(g, host, frames);
  do {
    BeforeFrameWait(g);
    co_await frames.WaitFrame(host);
  } while (PlayFrame(g, host, keys));
  co_await GameOverSequence(g, hi, host);
}

}  // namespace br
