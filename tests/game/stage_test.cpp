#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/judge.h"
#include "game/setup.h"
#include "game/stage.h"
#include "game/trace.h"
#include "support/rules_fixture.h"

namespace br::test {
namespace {

struct Moment {
  const char* pattern;
  uint32_t stage;
  int speed, step_ticks;
  int32_t clock, pattern_ticks;
  int phase;
  const char* notes;
  const char* bars;
};

void ExpectMoment(const GameState& g, const Moment& m) {
  EXPECT_EQ(g.Pattern, m.pattern);
  EXPECT_EQ(g.Stage, m.stage);
  EXPECT_EQ(g.Speed, m.speed);
  EXPECT_EQ(g.StepTicks, m.step_ticks);
  EXPECT_EQ(g.Clock, m.clock);
  EXPECT_EQ(g.PatternTicks, m.pattern_ticks);
  EXPECT_EQ(g.Phase, m.phase);
  EXPECT_EQ(Digits(g.NoteState), m.notes);
  EXPECT_EQ(Digits(g.BarNoteCount), m.bars);
}

TEST(NextStage, RecallEasyGameGrowsBarByBar) {
  RulesFixture f;
  StringTrace trace;
  f.host.trace = &trace;
  GameState& g = f.g;

  f.platform.QueueBar("1010", 2);
  SetUpGame(g, f.host, 0);
  ExpectMoment(g, {"10100", 1, 4, 50, -400, 250, 0, "10100", "20"});
  EXPECT_EQ(g.SlotText.Size(), 5);

  // The listen phase played both notes; the loop turns to the play phase.
  g.NoteState[0] = 2;
  g.NoteState[2] = 2;
  g.Clock = -8 * g.StepTicks;
  g.Phase = 1;
  NextStage(g, f.host, kKeepPattern, kResizeTables);
  ExpectMoment(g, {"10100", 1, 4, 50, -400, 250, 1, "10100", "20"});
  EXPECT_EQ(f.platform.reseeds, 1) << "the reduced form does not reseed";

  // A judgement shown in the play phase; the next stage starts its slots empty.
  g.SlotText[2] = WordOf(Outcome::Good);
  g.SlotAge[2] = 9;
  g.SlotCombo[2] = 3;
  f.platform.QueueBar("0010", 2);
  NextStage(g, f.host, kAdvancePattern, kResizeTables);
  ExpectMoment(g, {"101000100", 2, 4, 49, -392, 441, 0, "101000100", "210"});
  EXPECT_EQ(g.SlotText[2], "");
  EXPECT_EQ(g.SlotAge[2], 0);
  EXPECT_EQ(g.SlotCombo[2], 0u);

  f.platform.QueueBar("1000", 2);
  NextStage(g, f.host, kAdvancePattern, kResizeTables);
  ExpectMoment(g, {"1010001010000", 3, 4, 48, -384, 624, 0, "1010001010000", "2110"});
  EXPECT_EQ(f.platform.reseeds, 3);
  EXPECT_TRUE(f.platform.randoms.empty());

  EXPECT_EQ(trace.Text(),
            "stage 1 pattern=10100 notes=10100 bars=20 clock=-400 end=250 step=50 speed=4 "
            "phase=0\n"
            "stage 1 pattern=10100 notes=10100 bars=20 clock=-400 end=250 step=50 speed=4 "
            "phase=1\n"
            "stage 2 pattern=101000100 notes=101000100 bars=210 clock=-392 end=441 step=49 "
            "speed=4 phase=0\n"
            "stage 3 pattern=1010001010000 notes=1010001010000 bars=2110 clock=-384 end=624 "
            "step=48 speed=4 phase=0\n");
}

TEST(NextStage, InputGameScrollsByOneBar) {
  RulesFixture f;
  GameState& g = f.g;
  for (const char* bar : {"1001", "0110", "1010", "0011", "1100"}) f.platform.QueueBar(bar, 1);
  SetUpGame(g, f.host, 2);
  // The pre-fill's leading rest and the fourth bar's last step are gone.
  ExpectMoment(g, {"10110101000111000", 1, 4, 50, -400, 600, 1, "10110101000111000000", "32120"});

  // A judgement on the window's second bar, shown while the next bar runs.
  g.NoteState[4] = 2;
  g.SlotText[5] = WordOf(Outcome::Perfect);
  g.SlotAge[5] = 7;
  g.SlotCombo[5] = 12;
  // The loop's end of a bar around the advance.
  const uint8_t kept = g.NoteState[4];
  g.SlotBase = 1;
  f.platform.QueueBar("0101", 1);
  NextStage(g, f.host, kAdvancePattern, kKeepTables);
  ExpectMoment(g, {"01010001110001010", 2, 4, 50, -400, 600, 1, "01010001110001010000", "21220"});
  EXPECT_EQ(g.SlotText.Size(), 20);
  EXPECT_EQ(g.SlotText[5], WordOf(Outcome::Perfect));
  EXPECT_EQ(g.SlotAge[5], 7);
  EXPECT_EQ(g.SlotCombo[5], 12u);
  g.Clock = 0;
  g.NoteState[0] = kept;
  EXPECT_EQ(Digits(g.NoteState), "21010001110001010000");
}

TEST(NextStage, ReducedFormOnlyMarksTheNotesWaitingAgain) {
  RulesFixture f;
  GameState& g = f.g;
  f.platform.QueueBar("1011", 1);
  SetUpGame(g, f.host, 1);
  for (int i : {0, 2, 3}) g.NoteState[i] = 2;
  g.Clock = -8 * g.StepTicks;
  g.Phase = 1;
  g.SlotText[3] = WordOf(Outcome::Bad);
  g.SlotAge[3] = 4;
  f.platform.QueueBar("1111", 1);  // must stay unused

  NextStage(g, f.host, kKeepPattern, kResizeTables);

  ExpectMoment(g, {"10110", 1, 4, 50, -400, 250, 1, "10110", "30"});
  EXPECT_EQ(g.SlotText[3], WordOf(Outcome::Bad));
  EXPECT_EQ(g.SlotAge[3], 4);
  EXPECT_EQ(f.platform.randoms.size(), 4u);
  EXPECT_EQ(f.platform.reseeds, 1);
}

// Stages 10 to 19 replace bars 0 to 9; a new bar equal to the old one is drawn
// again once. Stage 20 appends again.
TEST(NextStage, RecallReplacesBarsOneByOneThenGrowsAgain) {
  RulesFixture f;
  GameState& g = f.g;
  std::vector<std::string> bars = {"1000", "0100", "0010", "0001", "1100",
                                   "0110", "0011", "1001", "1010", "0101"};
  f.platform.QueueBar(bars[0], 1);
  SetUpGame(g, f.host, 1);
  for (size_t i = 1; i < bars.size(); ++i) {
    f.platform.QueueBar(bars[i], 1);
    NextStage(g, f.host, kAdvancePattern, kResizeTables);
  }
  auto joined = [&bars] {
    std::string s;
    for (const auto& b : bars) s += b;
    return s + "0";
  };
  ASSERT_EQ(g.Stage, 10u);
  ASSERT_EQ(g.Pattern, joined());

  const char* kUnused = "0111";  // a call too many would place this bar
  const struct {
    uint32_t stage;   // on entry
    const char* first;
    const char* second;  // nullptr: no second call expected
    const char* placed;
  } cases[] = {
      {10, "1000", "1111", "1111"},  // equal to bar 0: the second bar is used
      {11, "1111", nullptr, "1111"},  // different: used without a second call
      {12, "0010", "0010", "0010"},  // equal again: used as it comes
      {13, "1101", nullptr, "1101"}, {14, "1011", nullptr, "1011"},
      {15, "1110", nullptr, "1110"}, {16, "0011", "1000", "1000"},
      {17, "0110", nullptr, "0110"}, {18, "1100", nullptr, "1100"},
      {19, "1111", nullptr, "1111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    ASSERT_EQ(g.Stage, c.stage);
    f.platform.randoms.clear();
    f.platform.QueueBar(c.first, 1);
    if (c.second) f.platform.QueueBar(c.second, 1);
    f.platform.QueueBar(kUnused, 1);
    NextStage(g, f.host, kAdvancePattern, kResizeTables);
    bars[c.stage - 10] = c.placed;
    EXPECT_EQ(g.Pattern, joined());
    EXPECT_EQ(f.platform.randoms.size(), 4u);
  }

  f.platform.randoms.clear();
  f.platform.QueueBar("1011", 1);
  f.platform.QueueBar(kUnused, 1);
  NextStage(g, f.host, kAdvancePattern, kResizeTables);
  bars.push_back("1011");
  EXPECT_EQ(g.Stage, 21u);
  EXPECT_EQ(g.Pattern, joined());
  EXPECT_EQ(g.Pattern.size(), 45u);
  EXPECT_EQ(f.platform.randoms.size(), 4u);
}

struct Tempo {
  int speed, step_ticks;
};

// Plays a game's stage advances up to `last`; the tempo and shape after each.
std::vector<GameState> PlayStages(uint8_t mode, uint32_t last) {
  RulesFixture f;
  SetUpGame(f.g, f.host, mode);
  std::vector<GameState> after = {GameState{}, f.g};
  while (f.g.Stage < last) {
    NextStage(f.g, f.host, kAdvancePattern, f.g.IsInputMode != 0 ? kKeepTables : kResizeTables);
    after.push_back(f.g);
  }
  return after;
}

TEST(NextStage, TempoRampOverWholeGames) {
  const struct {
    uint8_t mode;
    uint32_t last;
    std::vector<std::pair<uint32_t, Tempo>> rows;
  } games[] = {
      {1, 300,
       {{1, {4, 50}}, {11, {4, 40}}, {12, {5, 50}}, {22, {5, 40}}, {23, {6, 48}},
        {32, {6, 39}}, {33, {6, 39}}, {300, {6, 39}}}},
      {2, 300,
       {{1, {4, 50}}, {5, {4, 50}}, {6, {4, 49}}, {55, {4, 40}}, {56, {5, 50}},
        {110, {5, 40}}, {111, {6, 48}}, {155, {6, 40}}, {156, {6, 39}}, {300, {6, 39}}}},
  };
  for (const auto& game : games) {
    SCOPED_TRACE(static_cast<int>(game.mode));
    const std::vector<GameState> after = PlayStages(game.mode, game.last);
    for (const auto& [stage, tempo] : game.rows) {
      EXPECT_EQ(after[stage].Speed, tempo.speed) << "stage " << stage;
      EXPECT_EQ(after[stage].StepTicks, tempo.step_ticks) << "stage " << stage;
    }
    // Never slower, never below 39; StepTicks rises only at a speed step, to
    // the same length in frames.
    for (uint32_t t = 2; t <= game.last; ++t) {
      const GameState& a = after[t - 1];
      const GameState& b = after[t];
      ASSERT_GE(b.StepTicks, 39) << t;
      ASSERT_GE(b.Speed, a.Speed) << t;
      ASSERT_LE(b.StepTicks * a.Speed, a.StepTicks * b.Speed) << t;
      if (b.StepTicks > a.StepTicks) {
        ASSERT_EQ(a.StepTicks, 40) << t;
        ASSERT_EQ(b.Speed, a.Speed + 1) << t;
      }
    }
  }
}

// Pattern length, timeline and table sizes after each advance, past stage 255
// and past the point where a recall pattern's ticks leave 16 bits.
TEST(NextStage, ShapeOfThePatternAndItsTablesOverLongGames) {
  for (uint8_t mode : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::vector<GameState> after = PlayStages(mode, 300);
    for (uint32_t t = 1; t <= 300; ++t) {
      const GameState& g = after[t];
      ASSERT_EQ(g.Stage, t);
      size_t length = 17;
      if (mode != 2) length = t <= 10 ? 4 * t + 1 : t <= 20 ? 41 : 41 + 4 * (t - 20);
      ASSERT_EQ(g.Pattern.size(), length) << t;
      ASSERT_EQ(g.Pattern.back(), '0') << t;
      ASSERT_EQ(g.NoteState.Size(), static_cast<int64_t>(length) + 3 * g.IsInputMode) << t;
      ASSERT_EQ(g.SlotCombo.Size(), g.NoteState.Size()) << t;
      ASSERT_EQ(g.BarNoteCount.Size(), static_cast<int64_t>(length / 4 + 1)) << t;
      const int32_t end = mode == 2 ? 3 * g.Speed * g.StepTicks
                                    : static_cast<int32_t>(length) * g.StepTicks;
      ASSERT_EQ(g.PatternTicks, end) << t;
      ASSERT_EQ(g.Clock, -8 * g.StepTicks) << t;
      ASSERT_EQ(g.Phase, mode == 2 ? 1 : 0) << t;
    }
    if (mode != 2) {
      EXPECT_EQ(after[300].PatternTicks, 1161 * 39);
    }
  }
}

}  // namespace
}  // namespace br::test
