// A thousand games in a row through the replay runner: each pass of the
// application loop starts its game at the same depth of calls, and the peak
// memory after the last game is that after the first.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/replay/replay.h"
#include "game_scripts.h"
#include "proc_status.h"
#include "support/temp_dir.h"

namespace br::reliability {
using test::TempDir;
using test::InDirectory;
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define BR_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BR_SOAK_UNDER_ASAN 1
#endif
#endif

#if defined(BR_SOAK_UNDER_ASAN)
// The sanitizers make a game some ten times slower and keep freed memory in
// quarantine, so the sanitized run checks the depth over fewer games and
// leaves the memory figures to the ordinary build.
constexpr int kGames = 100;
constexpr bool kMeasureMemory = false;
#else
constexpr int kGames = 1000;
constexpr bool kMeasureMemory = true;
#endif

class SoakTrace final : public Trace {
 public:
  // Not inlined, so that its frame sits right above the game's caller.
  __attribute__((noinline)) void Line(std::string_view line) override {
    if (line.starts_with("start ")) {
      // Where this call's frame lies on the stack: the same at every pass
      // unless something nests from one game to the next. (An optimised build
      // may turn a nested pass made of tail calls into jumps; the sanitized
      // run's Debug build has none.)
      start_frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
      if (line != "start 2") ++other_modes;
    } else if (line == "load") {
      // Each title screen after the first finds the list saved by the game before.
      load_frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    } else if (line.starts_with("gameover ")) {
      ++gameovers;
    } else if (line == "save") {
      after_save.push_back(ReadMemoryUse());
    }
    last[0] = last[1];
    last[1] = last[2];
    last[2] = line;
  }

  std::vector<uintptr_t> start_frames;
  std::vector<uintptr_t> load_frames;
  std::vector<MemoryUse> after_save;
  int gameovers = 0;
  int other_modes = 0;
  std::string last[3];
};

TEST(Soak, ThousandGamesNestNothingAndKeepTheirMemory) {
  TempDir dir;
  InDirectory in_dir(dir.Path());
  const Script script = InputGamesScript(kGames);
  SoakTrace trace;
  // Drawn, so the canvas's memory is measured too.
  ASSERT_EQ(RunReplay(script, trace, "", Drawing::Always), 0);

  // One title and one game per slot, all the way to the end.
  ASSERT_EQ(trace.start_frames.size(), static_cast<size_t>(kGames));
  EXPECT_EQ(trace.gameovers, kGames);
  ASSERT_EQ(trace.after_save.size(), static_cast<size_t>(kGames));
  EXPECT_EQ(trace.other_modes, 0);
  EXPECT_EQ(trace.last[0], "reset");
  EXPECT_EQ(trace.last[1], "close");
  EXPECT_EQ(trace.last[2], "exit");

  // The title screens of passes 2 to kGames + 1, the last one closed.
  ASSERT_EQ(trace.load_frames.size(), static_cast<size_t>(kGames));
  for (const auto* frames : {&trace.start_frames, &trace.load_frames}) {
    int deeper = 0;
    for (uintptr_t f : *frames)
      if (f != frames->front()) ++deeper;
    EXPECT_EQ(deeper, 0) << (frames == &trace.start_frames ? "games" : "title screens")
                         << " at another stack depth than the first; the last one "
                         << static_cast<intptr_t>(frames->front() - frames->back())
                         << " bytes deeper";
  }

  const MemoryUse first = trace.after_save.front();
  const MemoryUse last = trace.after_save.back();
  std::printf("%d games; after the first: peak %lld kB, resident %lld kB; after the last: peak "
              "%lld kB, resident %lld kB\n",
              kGames, static_cast<long long>(first.peak_kb), static_cast<long long>(first.resident_kb),
              static_cast<long long>(last.peak_kb), static_cast<long long>(last.resident_kb));
  RecordProperty("games", kGames);
  RecordProperty("peak_kb_after_first", std::to_string(first.peak_kb));
  RecordProperty("peak_kb_after_last", std::to_string(last.peak_kb));
  if (!kMeasureMemory) return;
  ASSERT_GT(first.peak_kb, 0) << "no VmHWM in /proc/self/status";
  EXPECT_LE(last.peak_kb - first.peak_kb, 1024);
  EXPECT_LE(last.resident_kb - first.resident_kb, 1024);
}

}  // namespace
}  // namespace br::reliability
