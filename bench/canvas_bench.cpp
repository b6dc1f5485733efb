// Costs of the canvas operations a frame is made of.
#include <benchmark/benchmark.h>

#include <string>

#include "render/cairo/cairo_canvas.h"
#include "render/palette.h"
#include "support/fake_platform.h"

namespace br {
namespace {

struct Fixture {
  Fixture() {
    canvas.DrawBackgroundStrip();
    canvas.StretchClear(300);
  }
  test::FakePlatform platform;
  CairoCanvas canvas{platform};
};

// Start-up: the image, the face lookup and the warm-up layout.
void BM_Construct(benchmark::State& state) {
  test::FakePlatform platform;
  for (auto _ : state) {
    CairoCanvas canvas(platform);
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
    const std::string text = std::to_string(1000000 + n++);
    state.ResumeTiming();
    f.canvas.DrawText(text, 200, 5, 0, 12);
  }
}
BENCHMARK(BM_Text12Uncached);

void BM_Text12Cached(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.DrawText("Perfect!!     ", 30, 40, 12, 12);
}
BENCHMARK(BM_Text12Cached);

void BM_Text24JapaneseCached(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.DrawText("記憶せよ", 120, 70, 9, 24);
}
BENCHMARK(BM_Text24JapaneseCached);

// A busy play-screen frame: clear, lane, grid, notes, hit mark with a wide
// flash, gauge and a dozen texts.
void BM_BusyFrame(benchmark::State& state) {
  Fixture f;
  Canvas& c = f.canvas;
  int frame = 0;
  for (auto _ : state) {
    c.StretchClear(300);
    c.SetFillMode(FillMode::Solid);
    c.SetPenWidth(2);
    c.DrawBox(-1, 60, 300, 110);
    c.SetPenWidth(1);
    for (int j = 0; j < 7; ++j) {
      const float x = 50 - (frame % 51) + j * 51.0f;
      c.DrawLine(x, 40, x, 130);
      c.DrawCircle(x, 85, j % 2 != 0 ? 15 : 7.5f);
    }
    c.DrawText("入力せよ", 180, 70, 12, 24);
    c.SetFillMode(FillMode::Transparent);
    for (int i = 0; i <= 12; ++i) {
      c.DrawCircle(50, 85, 15.0f + i, Colour::Palette(14));
      c.DrawCircle(50, 85, 16.0f + i, Colour::Palette(14));
    }
    for (const auto& [x, y] : {std::pair{48, 85}, {52, 85}, {50, 83}, {50, 87}})
      c.DrawCircle(x, y, 15, Colour::Palette(15));
    for (const auto& [x, y] : {std::pair{49, 85}, {51, 85}, {50, 84}, {50, 86}, {50, 85}})
      c.DrawCircle(x, y, 15);
    c.FillBox(150, 5, 150 + 333 / 480.0f * 100, 20, Colour::FromRgb(kGaugeColour));
    c.DrawBox(150, 5, 250, 20);
    for (int slot = 0; slot < 4; ++slot) {
      c.DrawText("Great!     ", 29, 29 + slot, 15, 12);
      c.DrawText("Great!     ", 30, 30 + slot, 9, 12);
    }
    const std::string combo = std::to_string(frame % 40) + " Combo!";
    c.DrawText(combo, 6, 5, 15, 12);
    c.DrawText(combo, 5, 5, 12, 12);
    const std::string score = std::to_string(1000 * (frame % 200));
    c.DrawText(score, 200, 4, 15, 22);
    c.DrawText(score, 201, 5, 0, 22);
    c.DrawText("Lv.3", 100, 5, 0, 12);
    ++frame;
  }
}
BENCHMARK(BM_BusyFrame);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
