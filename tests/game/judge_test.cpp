/*
 * Checks how a press on a step is judged, what a note costs when it goes by unpressed, and the
 * combo factor and min/max helpers. The judging tests build a game state around a single step, set
 * the Clock relative to that step, make the call and compare score, life, combo and the step's
 * display slot. Values that a judgement may overwrite start with recognisable marks, so both a
 * missing and an unwanted write show. Trace lines and MIDI messages go into one shared log, which
 * lets a single comparison check their content and their order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/judge.h"
#include "game/trace.h"
#include "support/rules_fixture.h"
#include "sound/midi_catalogue.h"

namespace br::test {
namespace {

// Lets cases start just below the limit: a great worth 3600 from kTop - 3600 lands exactly on it,
// while a perfect worth 4800 from kTop - 100 must stop there instead of overflowing.
constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

// Trace lines into the MIDI log, so their order against the messages shows.
class LogTrace final : public Trace {
 public:
  explicit LogTrace(std::vector<std::string>& log) : log_(log) {}
  void Line(std::string_view line) override { log_.emplace_back(line); }

 private:
  // A reference, not a copy: the log must outlive this object, and lines appear in it as soon as
  // they are traced.
  std::vector<std::string>& log_;
};

// Step 5 (bar 1) at StepTicks 50, in tables of the input mode's 20 slots. The
// input mode shows the step at slot 13 (SlotBase 2), the recall modes at 5.
struct JudgeFixture : RulesFixture {
  // Step 5 falls in bar 5 / 4 = 1, hence the note count goes into BarNoteCount[1]. Its tick is 5 *
  // 50 = 250.
  static constexpr int32_t kStep = 5;

  JudgeFixture(uint8_t input, uint8_t speed, uint32_t stage, uint32_t combo, int notes,
               uint8_t state, int32_t score) {
    g.IsInputMode = input;
    g.Speed = speed;
    g.Stage = stage;
    g.Combo = combo;
    g.StepTicks = 50;
    // Must be set before the Slot() calls below, which read it.
    g.SlotBase = input ? 2 : 0;
    g.NoteState.Allocate(20);
    g.SlotAge.Allocate(20);
    g.SlotText.Allocate(20);
    g.SlotCombo.Allocate(20);
    g.BarNoteCount.Allocate(5);
    g.BarNoteCount[1] = static_cast<uint8_t>(notes);
    g.NoteState[kStep] = state;
    g.Score = score;
    g.Life = 240.0f;
    // Marks that differ from what the cases expect a judgement to write: Flash becomes 15, 10, 5
    // or 2, HitNoteAge becomes 1. Finding 7 or 9 afterwards means the field was left alone, and
    // the 99 in SlotCombo works the same way.
    g.Flash = 7;
    g.HitNoteAge = 9;
    g.SlotCombo[Slot()] = 99;
    g.SlotAge[Slot()] = 30;
    host.trace = &trace;
  }
  int64_t Slot() const { return kStep + 4 * g.SlotBase; }

  // The log belongs to platform in the base class, which is built before this member and destroyed
  // after it, so the reference stays valid.
  LogTrace trace{platform.midi.log};
};

const std::string kHitNote = "midi " + std::to_string(HitNoteOn);

TEST(JudgePress, OutcomesAndTheirEffects) {
  enum : uint8_t { Rest = 0, Waiting = 1, Answered = 2 };
  const struct Case {
    const char* what;
    uint8_t input, speed;
    uint32_t stage, combo;
    int notes;
    uint8_t state;
    // Only the distance counts, not the side. At Speed 4, 0 is perfect, up to 4 great, up to 8
    // good, up to 12 bad, and 13 a miss.
    int32_t offset;  // Clock - step tick
    int32_t score_before;
    // Expected:
    const char* trace;
    Outcome word;
    // Perfect adds 4800 and great 3600, times the combo factor and divided by the bar's notes:
    // perfect at combo 10 with two notes gives 4800 * 1.5 / 2 = 3600. Good (2400) and bad (1200)
    // are divided too, but take no factor.
    int32_t score;
    // In recall, hits restore 20, 15, 10 or 5, with factor and division for all four: bad at combo
    // 15 with four notes gives 5 * 1.55 / 4 = 1.9375. A missed waiting note costs 160 divided by
    // the bar's notes; a press with no waiting note costs the full 160. In input mode that full
    // cost is 320 at speed 5 and 480 at speed 6, so life can go below zero.
    float life;
    // Perfect and great raise the combo and show it in the slot; good resets it and shows 0. Bad
    // and miss reset it too but leave the slot's 99.
    uint32_t combo_after, slot_combo;
    uint8_t flash;
    bool sounds;
  } cases[] = {
      // Distance thresholds at Speed 4, combo 0, a lone note, recall.
      {"W0", 0, 4, 5, 0, 1, Waiting, 0, 1000, "judge 5 0 perfect", Outcome::Perfect, 5800, 260, 1, 1, 15, true},
      {"W4", 0, 4, 5, 0, 1, Waiting, 4, 1000, "judge 5 4 great", Outcome::Great, 4600, 255, 1, 1, 10, true},
      {"W5", 0, 4, 5, 0, 1, Waiting, -5, 1000, "judge 5 5 good", Outcome::Good, 3400, 250, 0, 0, 5, true},
      {"W8", 0, 4, 5, 0, 1, Waiting, 8, 1000, "judge 5 8 good", Outcome::Good, 3400, 250, 0, 0, 5, true},
      {"W9", 0, 4, 5, 0, 1, Waiting, -9, 1000, "judge 5 9 bad", Outcome::Bad, 2200, 245, 0, 99, 2, true},
      {"W12", 0, 4, 5, 0, 1, Waiting, 12, 1000, "judge 5 12 bad", Outcome::Bad, 2200, 245, 0, 99, 2, true},
      {"W13", 0, 4, 5, 3, 1, Waiting, 13, 1000, "judge 5 13 miss", Outcome::Miss, 1000, 80, 0, 99, 7, false},
      {"W13 c2", 0, 4, 5, 0, 2, Waiting, -13, 1000, "judge 5 13 miss", Outcome::Miss, 1000, 160, 0, 99, 7, false},
      // The combo factor, taken before the outcome changes the combo.
      {"perfect combo 10 c2", 0, 4, 5, 10, 2, Waiting, 0, 1000, "judge 5 0 perfect", Outcome::Perfect, 4600, 255, 11, 11, 15, true},
      {"great combo 10 c2", 0, 4, 5, 10, 2, Waiting, 3, 1000, "judge 5 3 great", Outcome::Great, 3700, 251.25f, 11, 11, 10, true},
      {"perfect combo 30", 0, 4, 5, 30, 1, Waiting, 0, 1000, "judge 5 0 perfect", Outcome::Perfect, 9160, 274, 31, 31, 15, true},
      {"good combo 20", 0, 4, 5, 20, 1, Waiting, 6, 1000, "judge 5 6 good", Outcome::Good, 3400, 256, 0, 0, 5, true},
      {"bad combo 0 c2", 0, 4, 5, 0, 2, Waiting, 10, 1000, "judge 5 10 bad", Outcome::Bad, 1600, 242.5f, 0, 99, 2, true},
      {"bad combo 15 c4", 0, 5, 5, 15, 4, Waiting, 11, 1000, "judge 5 11 bad", Outcome::Bad, 1300, 241.9375f, 0, 99, 2, true},
      // The sum lands a hair below a whole number: rounded, not truncated.
      {"perfect combo 23", 0, 4, 5, 23, 1, Waiting, 0, 0, "judge 5 0 perfect", Outcome::Perfect, 7824, 272.6f, 24, 24, 15, true},
      {"perfect combo 61", 0, 4, 5, 61, 1, Waiting, 0, 1000, "judge 5 0 perfect", Outcome::Perfect, 10648, 280.2f, 62, 62, 15, true},
      // A combo past 255 goes on, with its factor.
      {"perfect combo 255", 0, 4, 5, 255, 1, Waiting, 0, 1000, "judge 5 0 perfect", Outcome::Perfect, 19960, 319, 256, 256, 15, true},
      {"great combo 300", 0, 6, 5, 300, 1, Waiting, 2, 1000, "judge 5 2 great", Outcome::Great, 16840, 306, 301, 301, 10, true},
      // No waiting note: the note count plays no part.
      {"rest", 0, 4, 5, 5, 3, Rest, 0, 1000, "judge 5 - miss", Outcome::Miss, 1000, 80, 0, 99, 7, false},
      {"answered", 0, 4, 5, 5, 3, Answered, 0, 1000, "judge 5 - miss", Outcome::Miss, 1000, 80, 0, 99, 7, false},
      {"input rest speed 5", 1, 5, 60, 5, 3, Rest, 0, 1000, "judge 5 - miss", Outcome::Miss, 1000, -80, 0, 99, 7, false},
      {"input answered speed 6", 1, 6, 120, 5, 1, Answered, 0, 1000, "judge 5 - miss", Outcome::Miss, 1000, -240, 0, 99, 7, false},
      // Input mode: hits never restore life.
      {"input perfect", 1, 4, 5, 0, 1, Waiting, 0, 1000, "judge 5 0 perfect", Outcome::Perfect, 5800, 240, 1, 1, 15, true},
      {"input great stage 50", 1, 5, 50, 0, 2, Waiting, 3, 1000, "judge 5 3 great", Outcome::Great, 2800, 240, 1, 1, 10, true},
      {"input great stage 51", 1, 5, 51, 0, 2, Waiting, 3, 1000, "judge 5 3 great", Outcome::Great, 2800, 235, 1, 1, 10, true},
      {"input good speed 6 c4", 1, 6, 120, 20, 4, Waiting, -7, 1000, "judge 5 7 good", Outcome::Good, 1600, 232.5f, 0, 0, 5, true},
      {"input bad speed 4", 1, 4, 5, 20, 1, Waiting, 9, 1000, "judge 5 9 bad", Outcome::Bad, 2200, 220, 0, 99, 2, true},
      {"input miss speed 5 c2", 1, 5, 60, 20, 2, Waiting, 16, 1000, "judge 5 16 miss", Outcome::Miss, 1000, 80, 0, 99, 7, false},
      // The score stops at the top of its range.
      {"perfect at the top", 0, 4, 5, 0, 1, Waiting, 0, kTop - 100, "judge 5 0 perfect", Outcome::Perfect, kTop, 260, 1, 1, 15, true},
      {"great to the top", 0, 4, 5, 0, 1, Waiting, 1, kTop - 3600, "judge 5 1 great", Outcome::Great, kTop, 255, 1, 1, 10, true},
      {"good at the top", 0, 4, 5, 0, 1, Waiting, 5, kTop - 1, "judge 5 5 good", Outcome::Good, kTop, 250, 0, 0, 5, true},
      {"bad at the top", 0, 4, 5, 0, 1, Waiting, 9, kTop, "judge 5 9 bad", Outcome::Bad, kTop, 245, 0, 99, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so the log and the tables start clean.
    JudgeFixture f(c.input, c.speed, c.stage, c.combo, c.notes, c.state, c.score_before);
    GameState& g = f.g;
    g.Clock = JudgeFixture::kStep * g.StepTicks + c.offset;

    JudgePress(g, f.host, JudgeFixture::kStep);

    const int64_t slot = f.Slot();
    EXPECT_EQ(g.SlotText[slot], WordOf(c.word));
    EXPECT_EQ(g.SlotAge[slot], 1);
    EXPECT_EQ(g.Score, c.score);
    EXPECT_EQ(g.Life, c.life);
    EXPECT_EQ(g.Combo, c.combo_after);
    EXPECT_EQ(g.SlotCombo[slot], c.slot_combo);
    EXPECT_EQ(g.Flash, c.flash);
    EXPECT_EQ(g.HitNoteAge, c.sounds ? 1 : 9);
    // A press uses up a waiting note even when it comes out as a miss, as in W13; rests and
    // answered notes keep their state.
    EXPECT_EQ(g.NoteState[JudgeFixture::kStep], c.state == Waiting ? uint8_t{Answered} : c.state);
    std::vector<std::string> log = {c.trace};
    if (c.sounds) log.push_back(kHitNote);
    EXPECT_EQ(f.platform.midi.log, log);
    // Nothing else in the tables moved.
    for (int64_t i = 0; i < 20; ++i) {
      if (i == slot) continue;
      EXPECT_EQ(g.SlotText[i], "") << i;
      EXPECT_EQ(g.SlotAge[i], 0) << i;
    }
  }
}

// The first press turns the note from waiting to answered, so the second finds nothing to judge:
// life goes 240 + 20 - 160 = 100 and the score keeps its 4800.
TEST(JudgePress, ASecondPressOnTheSameNoteIsAMissWithoutANote) {
  JudgeFixture f(0, 4, 5, 0, 1, 1, 0);
  f.g.Clock = JudgeFixture::kStep * f.g.StepTicks;
  JudgePress(f.g, f.host, JudgeFixture::kStep);
  JudgePress(f.g, f.host, JudgeFixture::kStep);
  EXPECT_EQ(f.g.Score, 4800);
  EXPECT_EQ(f.g.Life, 240.0f + 20 - 160);
  EXPECT_EQ(f.g.Combo, 0u);
  // Still the 1 from the first press, since a miss does not write the slot's combo.
  EXPECT_EQ(f.g.SlotCombo[f.Slot()], 1u);
  EXPECT_EQ(f.g.SlotText[f.Slot()], WordOf(Outcome::Miss));
  EXPECT_EQ(f.platform.midi.log,
            (std::vector<std::string>{"judge 5 0 perfect", kHitNote, "judge 5 - miss"}));
}

// The cost is 160 divided by the bar's notes, for example 240 - 160 / 3 = 186.67. Unlike a missed
// press, it does not grow with speed in input mode: four notes at speed 5 cost 40.
TEST(MarkPassedNote, CostsOneNoteOfItsBarInEitherModeFamily) {
  const struct {
    uint8_t input, speed;
    int notes;
    float life;
  } cases[] = {
      {0, 4, 1, 80}, {0, 6, 2, 160}, {0, 4, 3, 186.666667f},
      {1, 6, 2, 160}, {1, 5, 4, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.input) * 100 + c.notes);
    JudgeFixture f(c.input, c.speed, 5, 12, c.notes, 1, 1000);
    f.g.Clock = JudgeFixture::kStep * f.g.StepTicks + 76;
    MarkPassedNote(f.g, f.host, JudgeFixture::kStep);
    EXPECT_EQ(f.g.Life, c.life);
    EXPECT_EQ(f.g.SlotText[f.Slot()], WordOf(Outcome::Miss));
    EXPECT_EQ(f.g.SlotAge[f.Slot()], 1);
    EXPECT_EQ(f.g.SlotCombo[f.Slot()], 99u);
    EXPECT_EQ(f.g.Combo, 0u);
    EXPECT_EQ(f.g.Score, 1000);
    EXPECT_EQ(f.g.Flash, 7);
    EXPECT_EQ(f.g.NoteState[JudgeFixture::kStep], 1) << "the note stays waiting";
    // The trace line is the whole log: no hit note sounds.
    EXPECT_EQ(f.platform.midi.log, std::vector<std::string>{"passed 5"});
  }
}

// The first ten hits add 0.05 each and later ones 0.01, so combo 30 gives 1 + 0.5 + 0.2 = 1.7.
// Combos 256 and 65546 would fall back to 1.0 and 1.5 if the count were cut to 8 or 16 bits.
TEST(ComboFactor, GrowsByFivePercentThenOnePercentWithoutWrapping) {
  const struct {
    uint32_t combo;
    double factor;
  } cases[] = {{0, 1.0},    {1, 1.05},  {10, 1.5},  {11, 1.51},
               {20, 1.6},   {30, 1.7},  {255, 3.95}, {256, 3.96},
               {65546, 656.86}, {4000000000u, 40000001.4}};
  // The steps 0.05 and 0.01 have no exact binary form, so the comparison allows a few units in the
  // last place.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ComboFactor(c.combo), c.factor) << c.combo;
}

// The last row's values lie 65535 apart, more than int16_t can hold, so comparing through a 16-bit
// difference would fail there.
TEST(MinOfMaxOf, SmallerAndLarger) {
  const struct {
    int16_t a, b, min, max;
  } cases[] = {{5, 5, 5, 5},         {-10, 0, -10, 0},     {3, -7, -7, 3},
               {481, 480, 480, 481}, {-32768, 32767, -32768, 32767}};
  for (const auto& c : cases) {
    EXPECT_EQ(MinOf(c.a, c.b), c.min) << c.a << " " << c.b;
    EXPECT_EQ(MaxOf(c.a, c.b), c.max) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace br::test
