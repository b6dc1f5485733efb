// Costs of the web page's canvas, natively: the same busy frame as
// bench_canvas, and its texts, whole and put together from letters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "busy_frame.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/soft_canvas.h"

namespace br {
namespace {

GlyphAtlas ReadAtlas() {
  std::ifstream in(BR_GLYPH_ATLAS, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::string error;
  std::optional<GlyphAtlas> atlas = GlyphAtlas::FromBytes(bytes, error);
  if (!atlas) std::abort();
  return std::move(*atlas);
}

struct Fixture {
  Fixture() {
    canvas.DrawBackgroundStrip();
    canvas.StretchClear(300);
  }
  GlyphAtlas atlas = ReadAtlas();
  SoftCanvas canvas{atlas};
};

void BM_SoftBusyFrame(benchmark::State& state) {
  Fixture f;
  int frame = 0;
  for (auto _ : state) DrawBusyFrame(f.canvas, frame++);
}
BENCHMARK(BM_SoftBusyFrame);

void BM_SoftTextWhole(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.DrawText("Perfect!!     ", 30, 40, 12, 12);
}
BENCHMARK(BM_SoftTextWhole);

// A score at the largest size, put together letter by letter.
void BM_SoftScoreComposed(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.canvas.DrawText("1234567", 180, 4, 0, 22);
}
BENCHMARK(BM_SoftScoreComposed);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
