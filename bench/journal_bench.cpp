// What a journal costs: the recorder's work per answer in a live session, the
// checking pass per byte, and a whole replay of a recorded session.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/record/journal.h"
#include "app/replay/journal_replay.h"
#include "app/record/line_file.h"
#include "app/record/live_session.h"
#include "app/record/recording_platform.h"
#include "app/replay/scripted_platform.h"
#include "reliability/game_scripts.h"
#include "render/cairo/cairo_canvas.h"
#include "sound/midi_output.h"
#include "support/stub_platform.h"
#include "support/temp_dir.h"

namespace {

class CountingTrace final : public br::Trace {
 public:
  void Line(std::string_view line) override { bytes += line.size() + 1; }
  size_t bytes = 0;
};

// A desktop frame wait: pumps a millisecond apart, each with its tick read.
class WaitingPlatform final : public br::test::StubPlatform {
 public:
  uint32_t TickCount() override { return tick_++; }

 private:
  uint32_t tick_ = 0;
};

// One tick read and one pump, recorded to a real file (/dev/null).
void BM_RecordAnswers(benchmark::State& state) {
  std::string error;
  std::unique_ptr<br::LineFile> file = br::LineFile::Create("/dev/null", "journal", error);
  WaitingPlatform inner;
  br::RecordingPlatform recorder(inner, file.get());
  for (auto _ : state) {
    benchmark::DoNotOptimize(recorder.TickCount());
    benchmark::DoNotOptimize(recorder.PumpEvents(0));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_RecordAnswers);

// The checking pass over a journal of the desktop's shape, in memory.
void BM_CheckJournal(benchmark::State& state) {
  std::string text = std::string(br::kJournalHeader) + "\n";
  for (uint32_t tick = 0; text.size() < (8u << 20); ++tick) {
    text += "pump 0\ntick " + std::to_string(tick) + "\n";
    if (tick % 25 == 0) text += "repeat 37\nkey f 0\nkey j 0\nrepeat 1\nkey space 0\n";
  }
  text += "end\n";
  for (auto _ : state) {
    br::JournalLines lines(text);
    br::JournalSummary summary;
    std::string error;
    benchmark::DoNotOptimize(br::CheckJournal(lines, "bench", summary, error));
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_CheckJournal)->Unit(benchmark::kMillisecond);

// Four input-mode games recorded over the scripted platform, then replayed
// from the file: both passes, the game and its drawing.
void BM_ReplayRecordedGames(benchmark::State& state) {
  br::test::TempDir dir;
  const br::Script script = br::reliability::InputGamesScript(4);
  const std::string path = dir.File("games.journal");
  {
    br::ScriptedPlatform platform(script, dir.File("hiscore.sav"));
    br::CairoCanvas canvas;
    br::SilentMidiOutput silent;
    br::LiveSession session;
    std::string error;
    if (!session.Open({path, ""}, error) || session.Run(platform, canvas, silent) != 0) {
      state.SkipWithError("recording failed");
      return;
    }
  }
  for (auto _ : state) {
    br::JournalSummary summary;
    std::string error;
    if (!br::CheckJournalFile(path, summary, error)) state.SkipWithError(error.c_str());
    CountingTrace trace;
    benchmark::DoNotOptimize(br::RunJournalReplayFile(path, summary, trace, ""));
  }
  state.counters["journal_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["sim_ms_per_s"] = benchmark::Counter(
      static_cast<double>(script.close_ms), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReplayRecordedGames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
