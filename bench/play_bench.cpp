// The cost of one frame of the busiest play screen, drawn into the real image.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "flow/play_loop.h"
#include "game/judge.h"
#include "game/setup.h"
#include "render/cairo/cairo_canvas.h"
#include "render/play_screen.h"
#include "sound/midi_output.h"
#include "support/fake_platform.h"

namespace br {
namespace {

// An input-mode bar in full flight: the ring at its brightest, every slot
// showing a word and a combo count, a long combo and a six-digit score.
// At 4 ticks a frame 12 steps are judged and 13 slots drawn; at the top
// speed, 6, it is 18 and 19.
struct BusyGame {
  explicit BusyGame(uint8_t speed) {
    platform.fallback_random = 0.75;  // every step a note
    SetUpGame(g, host, 2);
    g.Speed = speed;
    g.StepTicks = speed == 4 ? 50 : 39;
    g.PatternTicks = 3 * g.Speed * g.StepTicks;
    canvas.DrawBackgroundStrip();
  }

  // Puts back what the last frame used up, so that every frame is as busy.
  void Refill(int32_t score) {
    g.Clock = 2 * g.StepTicks;  // step 2 under the hit mark, a beat: the metronome sounds too
    g.NoteState[2] = 1;
    g.Flash = 15;
    g.Combo = 12;
    g.Score = score;
    g.Life = 480;
    for (int64_t i = 0; i < g.SlotAge.Size(); ++i) {
      g.SlotAge[i] = static_cast<uint8_t>(1 + i % 29);
      g.SlotText[i] = kJudgementWords[static_cast<size_t>(i % 5)];
      g.SlotCombo[i] = static_cast<uint32_t>(10 + i);
    }
  }

  test::FakePlatform platform;
  SilentMidiOutput silent;
  CairoCanvas canvas;
  Host host{platform, canvas, silent, nullptr};
  GameState g;
};

// A whole loop frame with a Perfect on the note at the hit mark: the score
// text is a new one every frame, as it is on every hit.
void BM_BusiestPlayFrame(benchmark::State& state) {
  BusyGame b(static_cast<uint8_t>(state.range(0)));
  b.platform.down[static_cast<int>(Key::Space)] = true;
  int32_t score = 100000;
  for (auto _ : state) {
    b.Refill(score);
    score = score < 899999 ? score + 1 : 100000;
    PlayKeys keys;  // the press counts anew every frame
    // The frame's wait only pumps the platform: nothing to measure there.
    BeforeFrameWait(b.g);
    PlayFrame(b.g, b.host, keys);
  }
  benchmark::DoNotOptimize(b.canvas.GetImage().pixels.data());
  if (b.g.Combo != 13 || b.g.SlotText[2] != WordOf(Outcome::Perfect) ||
      b.canvas.GetImage().presents == 0)
    state.SkipWithError("the frame did not judge and show a Perfect");
}
BENCHMARK(BM_BusiestPlayFrame)->ArgName("speed")->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// The drawing alone, with texts the canvas has seen before.
void BM_BusiestPlayScreen(benchmark::State& state) {
  BusyGame b(static_cast<uint8_t>(state.range(0)));
  b.Refill(123456);
  for (auto _ : state) {
    // Ages count up with every drawing; keep them all animating.
    for (int64_t i = 0; i < b.g.SlotAge.Size(); ++i)
      b.g.SlotAge[i] = static_cast<uint8_t>(1 + i % 29);
    DrawPlayScreen(b.g, b.canvas, kPresentFrame);
    AgeSlots(b.g);
  }
  benchmark::DoNotOptimize(b.canvas.GetImage().pixels.data());
}
BENCHMARK(BM_BusiestPlayScreen)->ArgName("speed")->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
