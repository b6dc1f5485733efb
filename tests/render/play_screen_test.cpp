// The play screen as drawing calls on the recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/record/recording_canvas.h"
#include "game/judge.h"
#include "render/play_screen.h"
#include "support/fake_platform.h"

namespace br {
namespace {

using Lines = std::vector<std::string>;

struct PlayScreen : ::testing::Test {
  test::NullCanvas inner;
  StringTrace trace;
  RecordingCanvas canvas{inner, trace};
  GameState g;

  // A recall stage of one bar, listening, with full life.
  void SetUp() override {
    g.Speed = 4;
    g.Stage = 1;
    g.Life = 480;
    UseStage("10100", 51, 0);
    g.Clock = -10;
  }

  // The tables as a stage advance leaves them for this pattern.
  void UseStage(const std::string& pattern, int16_t step_ticks, uint8_t input) {
    g.Pattern = pattern;
    g.StepTicks = step_ticks;
    g.IsInputMode = input;
    g.Phase = input;
    const auto len = static_cast<int64_t>(pattern.size());
    const int64_t entries = len + 3 * input;
    g.NoteState.Allocate(entries);
    g.SlotText.Allocate(entries);
    g.SlotAge.Allocate(entries);
    g.SlotCombo.Allocate(entries);
    for (int64_t i = 0; i + 1 - input < len; ++i) g.NoteState[i] = pattern[i] == '1' ? 1 : 0;
    g.PatternTicks = input ? 3 * g.Speed * step_ticks : static_cast<int32_t>(len) * step_ticks;
  }

  // A frame as the play loop draws it: the drawing, then the slots one older.
  Lines Draw(NoPresent no_present = kPresentFrame) {
    const size_t from = trace.Text().size();
    DrawPlayScreen(g, canvas, no_present);
    AgeSlots(g);
    Lines out;
    std::istringstream in(trace.Text().substr(from));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // The lines between the lane and the switch to transparent: grid, notes, prompt.
  Lines LaneContents() {
    const Lines all = Draw();
    auto begin = std::find(all.begin(), all.end(), "pen 1");
    auto end = std::find(all.begin(), all.end(), "fillmode transparent");
    EXPECT_TRUE(begin != all.end() && end != all.end());
    return Lines(begin + 1, end);
  }
};

Lines StartingWith(const Lines& lines, const std::string& prefix) {
  Lines out;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

TEST_F(PlayScreen, DrawsAListeningFrameInItsOrder) {
  g.NoteState[0] = 1;
  g.NoteState[2] = 1;
  const Lines expected = {
      "clear 300",
      "fillmode solid",
      "pen 2",
      "box -1 60 300 110",
      "pen 1",
      // Clock -10: step 0 ten ticks right of the hit mark, one pixel a tick.
      "line 60 40 60 130 k",
      "circle 60 85 15 k",
      "line 111 80 111 90 p8",
      "line 162 60 162 110 p8",
      "circle 162 85 15 k",
      "line 213 80 213 90 p8",
      "line 264 40 264 130 k",
      "text -240 70 p9 24 \"記憶せよ\"",
      "fillmode transparent",
      "circle 50 85 15 p14",
      "circle 50 85 16 p14",
      "circle 48 85 15 p15",
      "circle 52 85 15 p15",
      "circle 50 83 15 p15",
      "circle 50 87 15 p15",
      "circle 49 85 15 k",
      "circle 51 85 15 k",
      "circle 50 84 15 k",
      "circle 50 86 15 k",
      "circle 50 85 15 k",
      "fill 150 5 250 20 #bb7777",
      "box 150 5 250 20",
      "text 277 4 p15 12 \"0\"",
      "text 278 5 p0 12 \"0\"",
      "text 100 5 p0 12 \"Lv.1\"",
      "present",
  };
  EXPECT_EQ(Draw(), expected);
}

struct StepPlaceCase {
  int32_t clock;
  int16_t step_ticks;
  Lines bar_and_half_bar_lines;
};

TEST_F(PlayScreen, PlacesStepsOnTheLaneAndOnlyTheJudgedOnes) {
  const std::vector<StepPlaceCase> cases = {
      {0, 51, {"line 50 40 50 130 k", "line 152 60 152 110 p8", "line 254 40 254 130 k"}},
      // Steps before 0 of the count-in get nothing.
      {-200, 51, {"line 250 40 250 130 k", "line 352 60 352 110 p8"}},
      // The last judged step is 4 (five steps of 51 ticks); 5 and on get nothing.
      {200, 51, {"line 54 40 54 130 k"}},
      // With 39 ticks a step the first column lies left of the hit mark: step 0 at x = 10.
      {40, 39, {"line 10 40 10 130 k", "line 88 60 88 110 p8", "line 166 40 166 130 k"}},
      // With 51 ticks it does not: step 0 at x = -10 is left out.
      {60, 51, {"line 92 60 92 110 p8", "line 194 40 194 130 k"}},
  };
  for (const StepPlaceCase& c : cases) {
    UseStage("10100", c.step_ticks, 0);
    g.Clock = c.clock;
    Lines lines = StartingWith(LaneContents(), "line");
    std::erase_if(lines, [](const std::string& l) { return l.find(" 80 ") != std::string::npos; });
    EXPECT_EQ(lines, c.bar_and_half_bar_lines) << "clock " << c.clock << " step " << c.step_ticks;
  }
}

struct NoteShowCase {
  uint8_t input;
  uint8_t phase;
  uint8_t state;
  const char* circle;  // nullptr: not drawn
};

TEST_F(PlayScreen, ShowsNotesByPhaseAndState) {
  const std::vector<NoteShowCase> cases = {
      {0, 0, 1, "circle 60 85 15 k"},   // listening: waiting, large
      {0, 0, 2, "circle 60 85 7.5 k"},  // listening: sounded, small
      {0, 1, 1, nullptr},               // playing: hidden until answered
      {0, 1, 2, "circle 60 85 7.5 k"},  // playing: answered
      {1, 1, 1, "circle 60 85 15 k"},   // input mode: always shown
      {1, 1, 2, "circle 60 85 7.5 k"},
  };
  for (const NoteShowCase& c : cases) {
    UseStage(c.input ? "10000000000000000" : "10000", 51, c.input);
    g.Phase = c.phase;
    g.Clock = -10;
    g.NoteState[0] = c.state;
    const Lines circles = StartingWith(LaneContents(), "circle");
    const Lines expected = c.circle ? Lines{c.circle} : Lines{};
    EXPECT_EQ(circles, expected) << "input " << int{c.input} << " phase " << int{c.phase}
                                 << " state " << int{c.state};
  }
}

struct PromptCase {
  uint8_t input;
  uint8_t phase;
  int32_t clock;
  float life;
  const char* prompt;  // nullptr: none
};

TEST_F(PlayScreen, PromptsSlideWithTheLane) {
  // One bar of 51 ticks a step: the end-of-phase prompt starts at Clock 109.
  const std::vector<PromptCase> cases = {
      {0, 0, -10, 480, "text -240 70 p9 24 \"記憶せよ\""},
      {0, 1, -10, 480, "text -240 70 p12 24 \"入力せよ\""},
      {0, 0, 0, 480, nullptr},
      {0, 0, 108, 480, nullptr},
      {0, 0, 109, 480, "text 457 70 p12 24 \"入力せよ\""},
      {0, 1, 109, 480, "text 454 70 p9 24 \"記憶せよ\""},
      {0, 1, 300, 480, "text 263 70 p9 24 \"記憶せよ\""},
      {0, 0, -10, 0, nullptr},   // no prompt without life
      {0, 1, 300, -5, nullptr},
      {1, 1, -10, 480, "text -240 70 p12 24 \"入力せよ\""},
      {1, 1, 150, 480, nullptr},
  };
  for (const PromptCase& c : cases) {
    UseStage(c.input ? "10000000000000000" : "10100", 51, c.input);
    g.Phase = c.phase;
    g.Clock = c.clock;
    g.Life = c.life;
    const Lines texts = StartingWith(LaneContents(), "text");
    const Lines expected = c.prompt ? Lines{c.prompt} : Lines{};
    EXPECT_EQ(texts, expected) << "phase " << int{c.phase} << " clock " << c.clock;
  }
}

TEST_F(PlayScreen, FlashWidensTheYellowHalo) {
  for (uint8_t flash : {0, 1, 15}) {
    g.Flash = flash;
    Lines halo;
    for (const std::string& l : Draw())
      if (l.ends_with(" p14")) halo.push_back(l);
    Lines expected;
    for (int i = 0; i <= flash; ++i) {
      expected.push_back("circle 50 85 " + std::to_string(15 + i) + " p14");
      expected.push_back("circle 50 85 " + std::to_string(16 + i) + " p14");
    }
    EXPECT_EQ(halo, expected) << "flash " << int{flash};
  }
}

struct GaugeCase {
  float life;
  const char* fill;
};

TEST_F(PlayScreen, GaugeFillsByTheRoundedLife) {
  const std::vector<GaugeCase> cases = {
      {480, "fill 150 5 250 20 #bb7777"},
      {240, "fill 150 5 200 20 #bb7777"},
      {240.5f, "fill 150 5 200 20 #bb7777"},  // halves go to the even neighbour
      {241.5f, "fill 150 5 200.4167 20 #bb7777"},
      {1, "fill 150 5 150.2083 20 #bb7777"},
      {0, "fill 150 5 150 20 #bb7777"},
      {-20, "fill 150 5 150 20 #bb7777"},
      // Far below the 16-bit range it must stay empty, not wrap to a wide bar.
      {-40000, "fill 150 5 150 20 #bb7777"},
  };
  for (const GaugeCase& c : cases) {
    g.Life = c.life;
    const Lines fills = StartingWith(Draw(), "fill 1");
    EXPECT_EQ(fills, Lines{c.fill}) << "life " << c.life;
  }
}

TEST_F(PlayScreen, PresentsOnlyWhenAskedAndAlive) {
  struct Case {
    NoPresent no_present;
    float life;
    bool presented;
  };
  for (const Case& c : {Case{kPresentFrame, 480, true}, Case{kNoPresent, 480, false},
                        Case{kPresentFrame, 0.4f, true}, Case{kPresentFrame, 0, false},
                        Case{kPresentFrame, -100, false}}) {
    g.Life = c.life;
    const Lines lines = Draw(c.no_present);
    EXPECT_EQ(lines.back() == "present", c.presented)
        << "no_present " << static_cast<int>(c.no_present) << " life " << c.life;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "present"), c.presented ? 1 : 0);
  }
}

struct WordCase {
  uint8_t age_before;
  uint8_t age_after;
  const char* highlight;  // nullptr: no word drawn
  const char* word;
};

TEST_F(PlayScreen, JudgementWordRisesThenVanishes) {
  const std::vector<WordCase> cases = {
      {0, 0, nullptr, nullptr},
      {1, 2, "text 29 47 p15 12 \"Great!     \"", "text 30 48 p9 12 \"Great!     \""},
      {19, 20, "text 29 29 p15 12 \"Great!     \"", "text 30 30 p9 12 \"Great!     \""},
      {29, 30, "text 29 29 p15 12 \"Great!     \"", "text 30 30 p9 12 \"Great!     \""},
      {30, 31, nullptr, nullptr},
      {49, 0, nullptr, nullptr},
  };
  for (const WordCase& c : cases) {
    g.SlotText[1] = WordOf(Outcome::Great);
    g.SlotAge[1] = c.age_before;
    const Lines lines = Draw();
    EXPECT_EQ(g.SlotAge[1], c.age_after) << "age " << int{c.age_before};
    const Lines expected_highlight = c.highlight ? Lines{c.highlight} : Lines{};
    const Lines expected_word = c.word ? Lines{c.word} : Lines{};
    EXPECT_EQ(StartingWith(lines, "text 29 "), expected_highlight) << "age " << int{c.age_before};
    EXPECT_EQ(StartingWith(lines, "text 30 "), expected_word) << "age " << int{c.age_before};
  }
}

TEST_F(PlayScreen, EachWordTakesTheColourOfItsLength) {
  const std::vector<std::pair<Outcome, int>> cases = {
      {Outcome::Perfect, 12}, {Outcome::Great, 9}, {Outcome::Good, 2},
      {Outcome::Bad, 3},      {Outcome::Miss, 6},
  };
  for (const auto& [outcome, palette] : cases) {
    g.SlotText[0] = WordOf(outcome);
    g.SlotAge[0] = 1;
    const Lines words = StartingWith(Draw(), "text 30 48 ");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0], "text 30 48 p" + std::to_string(palette) + " 12 " +
                            FormatJsonString(WordOf(outcome)));
  }
}

struct ComboCase {
  uint32_t combo;
  uint8_t age_before;
  uint8_t next_age;  // of slot 1, read before slot 1 is counted up
  Lines counts;
};

TEST_F(PlayScreen, ComboCountSlidesInAndGreysOut) {
  const std::vector<ComboCase> cases = {
      {0, 5, 0, {}},
      {1, 5, 0, {}},  // a run of one is no combo
      {2, 1, 0, {"text -10 5 p15 12 \"7 Combo!\"", "text -11 5 p12 12 \"7 Combo!\""}},
      {2, 9, 0, {"text 6 5 p15 12 \"7 Combo!\"", "text 5 5 p12 12 \"7 Combo!\""}},
      {2, 24, 0, {"text 11 5 p15 12 \"7 Combo!\"", "text 10 5 p12 12 \"7 Combo!\""}},
      {2, 29, 0, {"text 16 5 p15 12 \"7 Combo!\"", "text 15 5 p12 12 \"7 Combo!\""}},
      {2, 30, 0, {"text 17 5 p15 12 \"7 Combo!\"", "text 16 5 p8 12 \"7 Combo!\""}},
      {2, 48, 0, {"text 35 5 p15 12 \"7 Combo!\"", "text 34 5 p8 12 \"7 Combo!\""}},
      {2, 49, 0, {}},  // back to idle this frame
      // A later slot that has started its own animation greys this one; its
      // age of 49 is read before it is counted back to 0.
      {2, 5, 49, {"text -2 5 p15 12 \"7 Combo!\"", "text -3 5 p8 12 \"7 Combo!\""}},
  };
  for (const ComboCase& c : cases) {
    UseStage("10100", 51, 0);
    g.Combo = c.combo;
    g.SlotCombo[0] = 7;
    g.SlotAge[0] = c.age_before;
    g.SlotAge[1] = c.next_age;
    g.SlotCombo[1] = 8;
    Lines counts;
    for (const std::string& l : StartingWith(Draw(), "text"))
      if (l.find("7 Combo!") != std::string::npos) counts.push_back(l);
    EXPECT_EQ(counts, c.counts) << "combo " << c.combo << " age " << int{c.age_before};
  }
}

TEST_F(PlayScreen, LastSlotOfARecallPatternAlwaysShowsItsCountGrey) {
  g.Combo = 3;
  g.SlotCombo[4] = 3;
  g.SlotAge[4] = 3;
  const Lines texts = StartingWith(Draw(), "text");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text -7 5 p8 12 \"3 Combo!\""), texts.end());
}

TEST_F(PlayScreen, CountsUpOnlyTheSlotsOfTheJudgedRange) {
  // Input mode at 4 ticks a frame: 12 judged steps, slots 0 to 12 animate.
  g.Speed = 4;
  UseStage("10000000000000000", 50, 1);
  for (int i = 0; i < 20; ++i) g.SlotAge[i] = 5;
  Draw();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g.SlotAge[i], i <= 12 ? 6 : 5) << "slot " << i;
}

struct ScoreCase {
  int32_t score;
  uint32_t combo;
  Lines texts;
};

TEST_F(PlayScreen, ScoreGrowsWithTheComboAndStaysRightAligned) {
  const std::vector<ScoreCase> cases = {
      {0, 0, {"text 277 4 p15 12 \"0\"", "text 278 5 p0 12 \"0\""}},
      {0, 1, {"text 276 4 p15 13 \"0\"", "text 277 5 p0 13 \"0\""}},
      {123456, 10, {"text 177 4 p15 22 \"123456\"", "text 178 5 p0 22 \"123456\""}},
      {123456, 255, {"text 177 4 p15 22 \"123456\"", "text 178 5 p0 22 \"123456\""}},
      // A combo past the 16-bit range must not wrap into a small size.
      {123456, 65537, {"text 177 4 p15 22 \"123456\"", "text 178 5 p0 22 \"123456\""}},
      {-5, 3, {"text 263 4 p15 15 \"-5\"", "text 264 5 p0 15 \"-5\""}},
  };
  for (const ScoreCase& c : cases) {
    g.Score = c.score;
    g.Combo = c.combo;
    Lines texts;
    for (const std::string& l : StartingWith(Draw(), "text"))
      if (l.ends_with(" \"" + std::to_string(c.score) + "\"")) texts.push_back(l);
    EXPECT_EQ(texts, c.texts) << "score " << c.score << " combo " << c.combo;
  }
}

TEST_F(PlayScreen, LevelOfTheInputModeCountsFiveStagesALevel) {
  UseStage("10000000000000000", 50, 1);
  g.Stage = 11;
  const Lines texts = StartingWith(Draw(), "text 100 5 ");
  EXPECT_EQ(texts, Lines{"text 100 5 p0 12 \"Lv.3\""});
}

}  // namespace
}  // namespace br
