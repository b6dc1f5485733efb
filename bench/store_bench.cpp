// Cost of a load and a save of the best list, and of a load from a file far
// larger than any list: the reader stops at a bounded prefix.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "store/hiscore_file.h"
#include "store/hiscore_table.h"
#include "store/hiscore_text.h"

namespace {

struct TempDir {
  TempDir() {
    std::string pattern = "/tmp/br-store-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

br::HiScoreTable Sample() {
  br::HiScoreTable t;
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r) {
      t.HiScore[m][r] = 2147483647 - m * 1000 - r;
      t.HiLevel[m][r] = 255 - r;
    }
  return t;
}

void BM_LoadFromBytes(benchmark::State& state) {
  const std::string text = br::HiScoreText(Sample());
  br::HiScoreTable t;
  for (auto _ : state) {
    br::LoadHiScoresFromBytes(t, text);
    benchmark::DoNotOptimize(t.HiScore[2][2]);
  }
}
BENCHMARK(BM_LoadFromBytes);

// state.range(0): bytes of junk after the eighteen fields.
void BM_LoadFile(benchmark::State& state) {
  TempDir dir;
  const std::string path = (dir.path / "hiscore.sav").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << br::HiScoreText(Sample()) << std::string(static_cast<size_t>(state.range(0)), 'x');
  }
  br::HiScoreTable t;
  for (auto _ : state) {
    br::LoadHiScores(t, path);
    benchmark::DoNotOptimize(t.HiScore[2][2]);
  }
}
BENCHMARK(BM_LoadFile)->Arg(0)->Arg(1 << 26);

void BM_SaveFile(benchmark::State& state) {
  TempDir dir;
  const std::string path = (dir.path / "hiscore.sav").string();
  const br::HiScoreTable t = Sample();
  for (auto _ : state) benchmark::DoNotOptimize(br::SaveHiScores(t, path));
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
