// How much faster than real time a replay runs: whole runs of the program,
// start-up to shut-down, as beatrecall-replay runs them without --frames.
// x_real_time is the factor: simulated seconds per second of running.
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

// Where a run's trace goes: counted in memory, or written to a file as
// beatrecall-replay --trace does.
enum class TraceTo { Count, File };

void RunScript(benchmark::State& state, const br::Script& script, double simulated_ms,
               TraceTo to = TraceTo::Count) {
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
    if (to == TraceTo::File) {
      std::FILE* out = std::fopen((dir / "trace").c_str(), "wb");
      if (out == nullptr) {
        state.SkipWithError("cannot write the trace file");
        break;
      }
      br::FileTrace trace(out);
      benchmark::DoNotOptimize(br::RunReplay(script, trace, ""));
      bytes = static_cast<size_t>(std::ftell(out));
      std::fclose(out);
    } else {
      CountingTrace trace;
      benchmark::DoNotOptimize(br::RunReplay(script, trace, ""));
      bytes = trace.bytes;
    }
  }
  fs::current_path(old_cwd);
  fs::remove_all(dir);
  state.counters["trace_bytes"] = static_cast<double>(bytes);
  // Simulated milliseconds per second of real time: 1000 would be real time.
  state.counters["sim_ms_per_s"] =
      benchmark::Counter(simulated_ms, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["x_real_time"] =
      benchmark::Counter(simulated_ms / 1000, benchmark::Counter::kIsIterationInvariantRate);
}

void RunText(benchmark::State& state, const std::string& text, double simulated_ms) {
  br::Script script;
  std::string error;
  if (!br::ParseScript(text, "bench", script, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunScript(state, script, simulated_ms);
}

// A script made by a generator under tools/ at build time, its trace to a file.
void RunFile(benchmark::State& state, const char* path) {
  br::Script script;
  std::string error;
  if (!br::LoadScript(path, script, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunScript(state, script, static_cast<double>(script.close_ms), TraceTo::File);
}

// A minute on the title screen: 2400 menu frames.
void BM_TitleScreenMinute(benchmark::State& state) {
  RunText(state, "close 60000\n", 60000);
}
BENCHMARK(BM_TitleScreenMinute)->Unit(benchmark::kMillisecond)->UseRealTime();

// A minute from the title into the input mode, its game, its game over.
void BM_InputGameMinute(benchmark::State& state) {
  RunText(state,
          "down 60 j\nup 70 j\ndown 100 j\nup 110 j\ndown 200 space\nup 260 space\n"
          "down 4000 f\nup 4020 f\ndown 5000 space\nup 5010 space\nclose 60000\n",
          60000);
}
BENCHMARK(BM_InputGameMinute)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef BR_LONG_GAMES_DIR
// Ten minutes of an input game with a Perfect every bar, and of a recall game
// with every note answered (tools/gen/long_input_game.py, long_recall_game.py).
void BM_InputGameTenMinutes(benchmark::State& state) {
  RunFile(state, BR_LONG_GAMES_DIR "/long_input_game.txt");
}
BENCHMARK(BM_InputGameTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecallGameTenMinutes(benchmark::State& state) {
  RunFile(state, BR_LONG_GAMES_DIR "/long_recall_game.txt");
}
BENCHMARK(BM_RecallGameTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
