// The shell's waits and shut-down, and the ranking into the best list.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/shell.h"
#include "game/game_over.h"
#include "support/fake_platform.h"

namespace br {
namespace {

// Declaration order matters: members are built top to bottom, and canvas is made from platform,
// host from both. SetUp points MidiOut at the fake's own midi, so the close tests can read which
// messages a shut-down sent.
struct ShellFixture : ::testing::Test {
  test::FakePlatform platform;
  test::NullCanvas canvas{platform};
  Host host{platform, canvas, nullptr};
  GameState g;
  void SetUp() override { g.MidiOut = &platform.midi; }
};

struct WaitCase {
  uint32_t start_tick;
  int16_t ms;
  // Expected event pumps. The table has one pump per millisecond waited, so 25 ms needs 25, and a
  // wait of zero or less still needs one.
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
    WaitMs(host, g, c.ms);
    EXPECT_EQ(platform.pumps, c.pumps) << "start " << c.start_tick << " ms " << c.ms;
  }
}

TEST_F(ShellFixture, CloseDuringAWaitResetsThenClosesAndUnwinds) {
  platform.close_at_pump = 3;
  EXPECT_THROW(WaitMs(host, g, 25), ProgramEnd);
  // The full wait would take 25 pumps; stopping at 3 shows that the exception leaves it at once.
  EXPECT_EQ(platform.pumps, 3u);
  EXPECT_EQ(platform.midi.log, (std::vector<std::string>{"reset", "close"}));
}

TEST_F(ShellFixture, CloseDuringAKeyWaitPumpEndsTheProgramToo) {
  platform.close_at_pump = 1;
  EXPECT_THROW(PumpEvents(host, g), ProgramEnd);
  EXPECT_EQ(platform.midi.log, (std::vector<std::string>{"reset", "close"}));
}

struct RankCase {
  const char* name;
  int32_t before[3];
  int32_t score;
  int expected_rank;
  int32_t after[3];
};

// A score takes the first place whose entry it equals or beats: 400 against 500, 300, 100 gets
// rank 1, pushes 300 to rank 2 and drops 100. A score below all three returns -1 and changes
// nothing.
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
    GameState g;
    for (int m = 0; m < 3; ++m)
      for (int r = 0; r < 3; ++r) {
        // Levels 10, 11, 12 mark each entry's old rank, so a move shows even between equal scores.
        // The 7s in modes 0 and 2 show a write to the wrong row.
        g.HiScore[m][r] = (m == 1) ? c.before[r] : 7;
        g.HiLevel[m][r] = (m == 1) ? 10 + r : 7;
      }
    EXPECT_EQ(RankScore(g, 1, c.score, 99), c.expected_rank) << c.name;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(g.HiScore[1][r], c.after[r]) << c.name << " rank " << r;
    // -1 is no index. With rank 0 the levels must read 99, 10, 11.
    if (c.expected_rank >= 0) {
      EXPECT_EQ(g.HiLevel[1][c.expected_rank], 99) << c.name;
      // The levels moved with their scores.
      for (int r = c.expected_rank + 1; r < 3; ++r)
        EXPECT_EQ(g.HiLevel[1][r], 10 + r - 1) << c.name << " level of rank " << r;
    }
    for (int m : {0, 2})
      for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(g.HiScore[m][r], 7) << c.name << ": other modes untouched";
        EXPECT_EQ(g.HiLevel[m][r], 7) << c.name << ": other modes untouched";
      }
  }
}

}  // namespace
}  // namespace br
