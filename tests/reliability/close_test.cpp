// The window closed at random moments of the title screen, a game and its
// game-over sequence: every run shuts down the same way, and "hiscore.sav" is
// left byte for byte as it was before the game.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/replay/replay.h"
#include "game_scripts.h"
#include "store/hiscore_file.h"
#include "store/hiscore_text.h"
#include "support/temp_dir.h"
#include "timed_run.h"

namespace br::reliability {
using test::TempDir;
using test::InDirectory;
using test::ReadBytes;
using test::WriteBytes;
namespace {

constexpr int kMomentsPerPart = 70;

// A real list, but with LF line ends: any save at all, even of the same
// table, would write other bytes.
std::string KnownFile() {
  HiScoreTable t;
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r) {
      t.HiScore[m][r] = 90000 - 30000 * r + m;
      t.HiLevel[m][r] = 9 - 3 * r;
    }
  std::string text;
  for (char c : HiScoreText(t))
    if (c != '\r') text += c;
  return text;
}

// Space held at the very start, so that the title's wait for its release
// pumps too; then one lost game of the input mode whose prompt is left with
// a press, and the list saved.
Script OneGame() {
  Script s = InputGamesScript(1, 100);
  s.keys.insert(s.keys.begin(), {{0, Key::Space, true}, {60, Key::Space, false}});
  return s;
}

struct Moments {
  uint64_t start = 0, gameover = 0, save = 0;
};

class EndOfRun final : public Trace {
 public:
  void Line(std::string_view line) override {
    if (line == "save") saved = true;
    if (line.starts_with("start ")) started = true;
    last[0] = last[1];
    last[1] = last[2];
    last[2] = line;
  }
  bool saved = false;
  bool started = false;
  std::string last[3];
};

TEST(CloseAnyMoment, ShutsDownAndLeavesTheListAsItWas) {
  TempDir dir;
  InDirectory in_dir(dir.Path());
  const std::string known = KnownFile();

  // A run to its end, to find when the game starts, ends and saves.
  WriteBytes(kHiScoreFileName, known);
  Moments at;
  const Script game = OneGame();
  ASSERT_EQ(RunTimed(game,
                     [&](std::string_view line, uint64_t ms) {
                       if (line.starts_with("start ")) at.start = ms;
                       if (line.starts_with("gameover ")) at.gameover = ms;
                       if (line == "save") at.save = ms;
                     }),
            0);
  ASSERT_TRUE(at.start > 60 && at.gameover > at.start && at.save > at.gameover)
      << at.start << " " << at.gameover << " " << at.save;
  ASSERT_NE(ReadBytes(kHiScoreFileName), known) << "the game's own save must change the file";

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("moment seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto between = [&](uint64_t lo, uint64_t hi) {
    return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
  };
  // The title (its Space waits and menu), the game (wipe, count-in, play,
  // the game-over animation up to the ranking) and the rest of the
  // game-over sequence up to the moment of the save, plus the edges.
  std::vector<uint64_t> moments = {1, 59, 60, at.start, at.start + 1, at.gameover, at.save};
  for (int i = 0; i < kMomentsPerPart; ++i) {
    moments.push_back(between(1, at.start));
    moments.push_back(between(at.start + 1, at.gameover - 1));
    moments.push_back(between(at.gameover, at.save));
  }

  int in_title = 0, in_game = 0;
  for (uint64_t ms : moments) {
    SCOPED_TRACE("closed at " + std::to_string(ms) + " ms");
    WriteBytes(kHiScoreFileName, known);
    Script s = game;
    s.close_ms = static_cast<uint32_t>(ms);
    EndOfRun trace;
    ASSERT_EQ(RunReplay(s, trace, ""), 0);
    EXPECT_EQ(trace.last[0], "reset");
    EXPECT_EQ(trace.last[1], "close");
    EXPECT_EQ(trace.last[2], "exit");
    EXPECT_FALSE(trace.saved);
    ASSERT_EQ(ReadBytes(kHiScoreFileName), known);
    (trace.started ? in_game : in_title) += 1;
  }
  EXPECT_GE(in_title, kMomentsPerPart);
  EXPECT_GE(in_game, 2 * kMomentsPerPart);

  // One pump later the save has been made: the moments above reached it.
  WriteBytes(kHiScoreFileName, known);
  Script after = game;
  after.close_ms = static_cast<uint32_t>(at.save + 1);
  EndOfRun trace;
  ASSERT_EQ(RunReplay(after, trace, ""), 0);
  EXPECT_TRUE(trace.saved);
  EXPECT_NE(ReadBytes(kHiScoreFileName), known);
  RecordProperty("moments", static_cast<int>(moments.size()));
}

}  // namespace
}  // namespace br::reliability
