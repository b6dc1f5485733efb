// Costs of the canvas operations a frame is made of.
#include <benchmark/benchmark.h>

#include <string>

#include "busy_frame.h"
#include "render/cairo/cairo_canvas.h"
#include "render/palette.h"

namespace br {
namespace {

// Times single drawing calls on a CairoCanvas, its construction, and a whole DrawBusyFrame. All
// but the construction run build a Fixture of their own before the timed loop, so set-up stays out
// of the figure. The loop then draws over the same image again and again, without clearing it in
// between unless clearing is what is timed.
struct Fixture {
  Fixture() {
    canvas.DrawBackgroundStrip();
    canvas.StretchClear(300);
  }
  CairoCanvas canvas;
};

// Start-up: the image, the face lookup and the warm-up layout.
void BM_Construct(benchmark::State& state) {
  for (auto _ : state) {
    CairoCanvas canvas;
    benchmark::DoNotOptimize(canvas.GetImage().pixels.data());
  }
}
BENCHMARK(BM_Construct)->Unit(benchmark::kMillisecond);

void BM_StretchClear300(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.StretchClear(300);
  benchmark::DoNotOptimize(f.canvas.GetImage().pixels.data());
}
BENCHMARK(BM_StretchClear300);

void BM_Circle15(benchmark::State& state) {
  Fixture f;
  // The argument picks the mode, 1 for solid and 0 for transparent; it is set once, so the loop
  // times the circle alone.
  f.canvas.SetFillMode(state.range(0) != 0 ? FillMode::Solid : FillMode::Transparent);
  for (auto _ : state) f.canvas.DrawCircle(50, 85, 15, Colour::Palette(14));
  benchmark::DoNotOptimize(f.canvas.GetImage().pixels.data());
}
BENCHMARK(BM_Circle15)->ArgName("solid")->Arg(1)->Arg(0);

void BM_GridLine(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.DrawLine(101, 40, 101, 130);
  benchmark::DoNotOptimize(f.canvas.GetImage().pixels.data());
}
BENCHMARK(BM_GridLine);

void BM_LaneBox(benchmark::State& state) {
  Fixture f;
  f.canvas.SetFillMode(FillMode::Solid);
  f.canvas.SetPenWidth(2);
  for (auto _ : state) f.canvas.DrawBox(-1, 60, 300, 110);
  benchmark::DoNotOptimize(f.canvas.GetImage().pixels.data());
}
BENCHMARK(BM_LaneBox);

// A text never drawn before: layout, rasterising and caching.
void BM_Text12Uncached(benchmark::State& state) {
  Fixture f;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Counting up from 1000000 gives a new seven-digit text each time; building it stays inside
    // the pause so only DrawText is timed.
    const std::string text = std::to_string(1000000 + n++);
    state.ResumeTiming();
    f.canvas.DrawText(text, 200, 5, 0, 12);
  }
}
BENCHMARK(BM_Text12Uncached);

void BM_Text12Cached(benchmark::State& state) {
  Fixture f;
  // The text never changes, so only the first iteration can meet it as new.
  for (auto _ : state) f.canvas.DrawText("Perfect!!     ", 30, 40, 12, 12);
}
BENCHMARK(BM_Text12Cached);

void BM_Text24JapaneseCached(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.DrawText("記憶せよ", 120, 70, 9, 24);
}
BENCHMARK(BM_Text24JapaneseCached);

void BM_BusyFrame(benchmark::State& state) {
  Fixture f;
  int frame = 0;
  // The combo text repeats after 40 frames and the score after 200, so from frame 200 on every
  // text has been drawn before.
  for (auto _ : state) DrawBusyFrame(f.canvas, frame++);
}
BENCHMARK(BM_BusyFrame);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
