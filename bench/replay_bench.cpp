// How much faster than real time a replay runs: whole runs of the program,
// start-up to shut-down, with the real canvas drawing under the recorder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/replay/replay.h"
#include "app/replay/script.h"

namespace {

namespace fs = std::filesystem;

// Counts the lines without keeping them, so a long run costs no memory.
class CountingTrace final : public br::Trace {
 public:
  void Line(std::string_view line) override { bytes += line.size() + 1; }
  size_t bytes = 0;
};

void RunScript(benchmark::State& state, const std::string& text, double simulated_ms) {
  br::Script script;
  std::string error;
  if (!br::ParseScript(text, "bench", script, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The program reads and writes its score file in the current directory.
  const fs::path old_cwd = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("br_replay_bench_" + std::to_string(::getpid()));
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    state.ResumeTiming();
    CountingTrace trace;
    benchmark::DoNotOptimize(br::RunReplay(script, trace, ""));
    bytes = trace.bytes;
  }
  fs::current_path(old_cwd);
  fs::remove_all(dir);
  state.counters["trace_bytes"] = static_cast<double>(bytes);
  // Simulated milliseconds per second of real time: 1000 would be real time.
  state.counters["sim_ms_per_s"] =
      benchmark::Counter(simulated_ms, benchmark::Counter::kIsIterationInvariantRate);
}

// A minute on the title screen: 2400 menu frames.
void BM_TitleScreenMinute(benchmark::State& state) {
  RunScript(state, "close 60000\n", 60000);
}
BENCHMARK(BM_TitleScreenMinute)->Unit(benchmark::kMillisecond);

// A minute from the title into the input mode, its game, its game over.
void BM_InputGameMinute(benchmark::State& state) {
  RunScript(state,
            "down 60 j\nup 70 j\ndown 100 j\nup 110 j\ndown 200 space\nup 260 space\n"
            "down 4000 f\nup 4020 f\ndown 5000 space\nup 5010 space\nclose 60000\n",
            60000);
}
BENCHMARK(BM_InputGameMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
