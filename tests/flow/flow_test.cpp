// The shell's waits and shut-down, and the ranking into the best list.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "flow/game_over.h"
#include "flow/program.h"
#include "flow/shell.h"
#include "game/setup.h"
#include "store/hiscore_save.h"
#include "store/hiscore_table.h"
#include "store/hiscore_text.h"
#include "support/fake_platform.h"

namespace br {
namespace {

struct ShellFixture : ::testing::Test {
  test::FakePlatform platform;
  test::NullCanvas canvas;
  Host host{platform, canvas, platform.midi, nullptr};
};

struct WaitCase {
  uint32_t start_tick;
  int16_t ms;
  uint64_t pumps;
};

TEST_F(ShellFixture, WaitPumpsUntilItsTimeHasPassedWhateverTheCounterReads) {
  const std::vector<WaitCase> cases = {
      {0, 25, 25},
      {4294967286u, 25, 25},  // wraps to 0 ten ms in
      {2147483647u, 25, 25},  // above the signed range
      {100, 0, 1},            // at least one pump
      {100, -5, 1},
      {100, 500, 500},
  };
  for (const WaitCase& c : cases) {
    platform.tick = c.start_tick;
    platform.pumps = 0;
    EXPECT_TRUE(RunToEnd(host, WaitMs(host, c.ms)));
    EXPECT_EQ(platform.pumps, c.pumps) << "start " << c.start_tick << " ms " << c.ms;
  }
}

// A frame's wait that returned late is made up by the next frame of the same
// pacer, by at most one frame; waits that were on time stay 25 ms.
TEST_F(ShellFixture, ALateFrameShortensTheNextOneOfItsLoop) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint64_t, uint32_t>> late;  // (pump, ms past its 1 ms)
    std::vector<uint32_t> frames;                     // the ms each wait took
  };
  const std::vector<Case> cases = {
      {"on time", {}, {25, 25, 25}},
      {"3 ms late", {{24, 3}}, {28, 22, 25}},
      {"late in the shortened frame too", {{24, 3}, {25 + 21, 2}}, {28, 24, 23, 25}},
      // At most one frame is made up: the next wait is one pump, and the
      // 1 ms it takes is that frame's lateness.
      {"late by more than a frame", {{24, 60}}, {85, 1, 24, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.pumps = 0;
    platform.late_pumps.assign(200, 0);
    for (auto [pump, ms] : c.late) platform.late_pumps[pump] = ms;
    FramePacer frames;
    std::vector<uint32_t> took;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      const uint32_t before = platform.tick;
      EXPECT_TRUE(RunToEnd(host, frames.WaitFrame(host)));
      took.push_back(platform.tick - before);
    }
    EXPECT_EQ(took, c.frames);
  }
}

// Each loop has its own pacer, and WaitMs keeps no carry at all.
TEST_F(ShellFixture, NeitherAnotherLoopNorWaitMsTakesOverALateFrame) {
  platform.late_pumps.assign(100, 0);
  platform.late_pumps[24] = 5;
  FramePacer title;
  EXPECT_TRUE(RunToEnd(host, title.WaitFrame(host)));
  uint32_t before = platform.tick;
  FramePacer play;
  EXPECT_TRUE(RunToEnd(host, play.WaitFrame(host)));
  EXPECT_EQ(platform.tick - before, 25u);

  platform.pumps = 0;
  before = platform.tick;
  auto two_waits = [&]() -> Task<> {
    co_await WaitMs(host, 25);
    co_await WaitMs(host, 25);
  };
  EXPECT_TRUE(RunToEnd(host, two_waits()));
  EXPECT_EQ(platform.tick - before, 55u);
}

// A wait run on its own stops at the pump that saw the close; shutting the
// MIDI output down is the program's, not the wait's.
TEST_F(ShellFixture, CloseDuringAWaitEndsItAtThatPump) {
  platform.close_at_pump = 3;
  EXPECT_FALSE(RunToEnd(host, WaitMs(host, 25)));
  EXPECT_EQ(platform.pumps, 3u);
  EXPECT_TRUE(platform.midi.log.empty());
}

TEST_F(ShellFixture, CloseDuringAKeyWaitPumpEndsItToo) {
  platform.close_at_pump = 1;
  EXPECT_FALSE(RunToEnd(host, WaitForSpace(host, SpaceState::Down)));
  EXPECT_EQ(platform.pumps, 1u);
  EXPECT_TRUE(platform.midi.log.empty());
}

// The program's close: the output is reset, then closed, once, and nothing
// runs after it. Space held keeps the title at its first key wait.
TEST_F(ShellFixture, CloseDuringAProgramWaitResetsThenClosesTheOutput) {
  platform.down[static_cast<int>(Key::Space)] = true;
  platform.close_at_pump = 3;
  StringTrace trace;
  host.trace = &trace;
  GameState g;
  HiScoreTable hi;
  Program program(host, g, hi);
  ASSERT_FALSE(platform.midi.log.empty());
  EXPECT_EQ(platform.midi.log.front(), "open");
  const size_t at_start = platform.midi.log.size();
  int steps = 0;
  while (program.Step()) ++steps;
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(platform.pumps, 3u);
  EXPECT_EQ(std::vector<std::string>(platform.midi.log.begin() + at_start, platform.midi.log.end()),
            (std::vector<std::string>{"reset", "close"}));
  EXPECT_EQ(trace.Text(), "exit\n");
  EXPECT_FALSE(program.Step());
  EXPECT_EQ(platform.pumps, 3u);
  EXPECT_EQ(platform.midi.log.size(), at_start + 2);
}

struct RankCase {
  const char* name;
  int32_t before[3];
  int32_t score;
  int expected_rank;
  int32_t after[3];
};

TEST(RankScore, TiesGoAboveAndTheLastPlaceFallsOff) {
  const std::vector<RankCase> cases = {
      {"empty list takes even 0", {0, 0, 0}, 0, 0, {0, 0, 0}},
      {"tie with first", {500, 300, 100}, 500, 0, {500, 500, 300}},
      {"between first and second", {500, 300, 100}, 400, 1, {500, 400, 300}},
      {"tie with second", {500, 300, 100}, 300, 1, {500, 300, 300}},
      {"third", {500, 300, 100}, 150, 2, {500, 300, 150}},
      {"tie with third", {500, 300, 100}, 100, 2, {500, 300, 100}},
      {"below all", {500, 300, 100}, 99, -1, {500, 300, 100}},
  };
  for (const RankCase& c : cases) {
    HiScoreTable hi;
    for (int m = 0; m < 3; ++m)
      for (int r = 0; r < 3; ++r) {
        hi.HiScore[m][r] = (m == 1) ? c.before[r] : 7;
        hi.HiLevel[m][r] = (m == 1) ? 10 + r : 7;
      }
    EXPECT_EQ(RankScore(hi, 1, c.score, 99), c.expected_rank) << c.name;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(hi.HiScore[1][r], c.after[r]) << c.name << " rank " << r;
    if (c.expected_rank >= 0) {
      EXPECT_EQ(hi.HiLevel[1][c.expected_rank], 99) << c.name;
      // The levels moved with their scores.
      for (int r = c.expected_rank + 1; r < 3; ++r)
        EXPECT_EQ(hi.HiLevel[1][r], 10 + r - 1) << c.name << " level of rank " << r;
    }
    for (int m : {0, 2})
      for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(hi.HiScore[m][r], 7) << c.name << ": other modes untouched";
        EXPECT_EQ(hi.HiLevel[m][r], 7) << c.name << ": other modes untouched";
      }
  }
}

// The first places of mode 0 and the level of the first, as a list's text.
std::string ListText(std::vector<int32_t> scores, int32_t level = 1) {
  HiScoreTable hi;
  for (size_t r = 0; r < scores.size(); ++r) {
    hi.HiScore[0][r] = scores[r];
    hi.HiLevel[0][r] = level;
  }
  return HiScoreText(hi);
}

HiScoreFileRead Read(const std::string& bytes) { return {HiScoreFileRead::Status::Read, bytes, {}}; }
const HiScoreFileRead kMissing{HiScoreFileRead::Status::Missing, {}, {}};
const HiScoreFileRead kUnreadable{HiScoreFileRead::Status::Unreadable, {}, "hiscore.sav: Permission denied"};

struct ComposeCase {
  const char* name;
  HiScoreFileRead seen;     // what the game last read or wrote
  HiScoreFileRead current;  // what the save finds
  std::string expected;
};

// The game has 500 and 300 in its list from the file, then ranked 400 into it
// (its table 500 400 300); 400 is its one unsaved result.
TEST(ComposeHiScoreText, OwnTableWhileTheFileIsAsSeenElseRanksIntoTheFile) {
  const std::string loaded = ListText({500, 300});
  const std::string own = ListText({500, 400, 300});
  const std::vector<ComposeCase> cases = {
      {"file as the title read it", Read(loaded), Read(loaded), own},
      {"no file then, none now", kMissing, kMissing, own},
      {"another game saved 450 meanwhile", Read(loaded), Read(ListText({500, 450, 300})),
       ListText({500, 450, 400})},
      {"another game's list where there was none", kMissing, Read(ListText({900})),
       ListText({900, 400})},
      // Deleted while the game ran: the places the title showed are written back.
      {"removed since: the game's own table", Read(loaded), kMissing, own},
      // Replaced by bytes none of whose fields decodes: no places to merge.
      {"replaced since by a file that holds no list", Read(loaded), Read("not a list\n"), own},
      {"replaced since by an empty file", Read(loaded), Read(""), own},
      {"readable again after the title could not read it", kUnreadable, Read(ListText({350, 200, 100})),
       ListText({400, 350, 200})},
      // Damaged bytes the game read and kept are the same bytes: no merge.
      {"a damaged file as read", Read("junk"), Read("junk"), own},
  };
  for (const ComposeCase& c : cases) {
    HiScoreTable hi;
    LoadHiScoresFromBytes(hi, loaded);
    RankScore(hi, 0, 400, 1);
    hi.UnsavedResults = {{0, 400, 1}};
    hi.HiScoreFileSeen = c.seen;
    EXPECT_EQ(ComposeHiScoreText(hi, c.current), c.expected) << c.name;
  }
}

TEST(ComposeHiScoreText, RanksEveryUnsavedResultInTheOrderPlayed) {
  HiScoreTable hi;
  hi.HiScoreFileSeen = kUnreadable;
  // Two failed saves: 300 (level 1) then 300 (level 2), which goes above it.
  hi.UnsavedResults = {{0, 300, 1}, {0, 300, 2}, {2, 50, 4}};
  HiScoreTable expected;
  LoadHiScoresFromBytes(expected, ListText({600, 100}, 9));
  RankScore(expected, 0, 300, 1);
  RankScore(expected, 0, 300, 2);
  RankScore(expected, 2, 50, 4);
  ASSERT_EQ(expected.HiLevel[0][1], 2);
  EXPECT_EQ(ComposeHiScoreText(hi, Read(ListText({600, 100}, 9))), HiScoreText(expected));
}

TEST(KeepUnsavedResult, KeepsTheThreeOfAModeThatCouldStillPlace) {
  HiScoreTable hi;
  for (auto [score, level] : std::vector<std::pair<int32_t, int32_t>>{{100, 1}, {50, 2}, {100, 3}, {50, 4}, {70, 5}, {100, 6}})
    KeepUnsavedResult(hi, {1, score, level});
  KeepUnsavedResult(hi, {2, 10, 7});
  std::vector<int32_t> levels;
  for (const HiScoreResult& r : hi.UnsavedResults) levels.push_back(r.level);
  // The 50s went, the earlier first; then 70, below three 100s.
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 3, 6, 7}));
}

// The best list in memory: every read and save the game asks of its platform
// is seen here, as a journal of the session would see it.
class MemoryListPlatform final : public test::StubPlatform {
 public:
  uint32_t TickCount() override { return tick_; }
  // Space goes down at one key-wait pump and up at the next.
  bool PumpEvents(int32_t ms_left) override {
    ++tick_;
    if (ms_left < 0) space_ = !space_;
    return false;
  }
  bool KeyDown(Key key) override { return key == Key::Space && space_; }
  HiScoreFileRead ReadHiScoreFile() override { return file; }
  bool SaveHiScoreFile(const HiScoreComposer& compose) override {
    ++saves;
    file = {HiScoreFileRead::Status::Read, compose(file), {}};
    return true;
  }

  HiScoreFileRead file;
  int saves = 0;

 private:
  uint32_t tick_ = 0;
  bool space_ = false;
};

TEST(GameOverSave, ComposesFromWhatThePlatformsSaveReadsNow) {
  const std::string title_read = ListText({500, 300});
  const struct {
    const char* name;
    HiScoreFileRead file_at_save;
    std::string expected;
    const char* said;
  } cases[] = {
      {"unchanged since the title", Read(title_read), ListText({500, 400, 300}), ""},
      {"another game saved 450 meanwhile", Read(ListText({500, 450, 300})),
       ListText({500, 450, 400}), ""},
      {"deleted meanwhile", kMissing, ListText({500, 400, 300}),
       "beatrecall: the best list file had gone since it was read; this game's list, with its "
       "places, is written in its place\n"},
      {"replaced meanwhile by a file that holds no list", Read("\x01\x02,\r\n"),
       ListText({500, 400, 300}),
       "beatrecall: the best list file held no best list at the save (none of its 18 fields could "
       "be read); this game's list, with its places, replaced it\n"},
  };
  for (const auto& c : cases) {
    MemoryListPlatform platform;
    test::NullCanvas canvas;
    Host host{platform, canvas, platform.midi, nullptr};
    GameState g;
    HiScoreTable hi;
    SetUpGame(g, host, 0);
    // As the title left it, then the game's end.
    hi.HiScoreFileSeen = Read(title_read);
    LoadHiScoresFromBytes(hi, title_read);
    platform.file = c.file_at_save;
    g.Score = 400;
    g.Stage = 1;
    g.Life = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunToEnd(host, GameOverSequence(g, hi, host))) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.name;
    EXPECT_EQ(platform.saves, 1) << c.name;
    EXPECT_EQ(platform.file.bytes, c.expected) << c.name;
    // The table is the list as saved, and the file is as the game last saw it.
    EXPECT_EQ(HiScoreText(hi), c.expected) << c.name;
    EXPECT_EQ(hi.HiScoreFileSeen.bytes, c.expected) << c.name;
    EXPECT_TRUE(hi.UnsavedResults.empty()) << c.name;
    EXPECT_FALSE(hi.HiScoreFileStale) << c.name;
  }
}

}  // namespace
}  // namespace br
