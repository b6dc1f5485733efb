// Whole stages of the play loop, driven frame by frame through a platform
// whose keys are set from the game state at the start of each frame's wait.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/record/recording_canvas.h"
#include "app/record/recording_midi_output.h"
#include "flow/play_loop.h"
#include "flow/program.h"
#include "flow/shell.h"
#include "game/setup.h"
#include "game/stage.h"
#include "sound/midi_catalogue.h"
#include "store/hiscore_table.h"
#include "support/fake_platform.h"

namespace br {
namespace {

using Lines = std::vector<std::string>;

// Writes "wait clock=C phase=P" at the first pump of every 25 ms wait, then
// lets the test set the keys for that frame. The Space waits of the game-over
// sequence get a press and then a release. The MIDI the game sends goes into
// the same trace, through traced_midi, the output of the test's host.
class LoopPlatform final : public test::StubPlatform {
 public:
  LoopPlatform(GameState& g, Trace& trace) : traced_midi(trace), g_(g), trace_(trace) {}

  uint32_t TickCount() override { return tick_; }
  bool PumpEvents(int32_t ms_left) override {
    ++tick_;
    ++pumps_;
    const bool frame_wait = ms_left == 25 && last_ms_left_ != 26;  // not the end of a longer wait
    last_ms_left_ = ms_left;
    if (frame_wait) {
      ++waits;
      trace_.Line("wait clock=" + std::to_string(g_.Clock) + " phase=" + std::to_string(g_.Phase));
      if (on_frame) on_frame();
    } else if (ms_left < 0) {
      down[0] = !down[0];
    }
    return close || pumps_ >= kPumpLimit;
  }
  bool KeyDown(Key key) override {
    ++key_reads;
    return down[static_cast<int>(key)];
  }
  double Random() override {
    if (randoms.empty()) return 0.25;  // an empty bar: MakeBar puts one note at its end
    const double r = randoms.front();
    randoms.pop_front();
    return r;
  }
  void Reseed() override {}

  void QueueBar(std::string_view bar, int density) {
    for (int i = 0; i < 4; ++i)
      if (i % density == 0) randoms.push_back(bar[i] == '1' ? 0.75 : 0.25);
  }

  std::function<void()> on_frame;
  bool down[kKeyCount] = {};
  bool close = false;
  int waits = 0;
  uint64_t key_reads = 0;
  std::deque<double> randoms;
  RecordingMidiOutput traced_midi;

 private:
  static constexpr uint64_t kPumpLimit = 4'000'000;  // a hung loop fails, not hangs
  GameState& g_;
  Trace& trace_;
  uint32_t tick_ = 0;
  uint64_t pumps_ = 0;
  int32_t last_ms_left_ = -1;
};

// The wipe waits 38 times before the loop's first frame.
constexpr int kWipeFrames = 38;

struct Frame {
  int32_t clock;  // before the frame's advance
  int phase;
  Lines lines;    // everything the frame wrote after its wait began
};

// One game: state, platform, recording canvas, one trace for all of it.
struct Game {
  StringTrace trace;
  GameState g;
  HiScoreTable hi;
  LoopPlatform platform{g, trace};
  test::NullCanvas screen;
  RecordingCanvas canvas{screen, trace};
  Host host{platform, canvas, platform.traced_midi, &trace};

  // ModeIndex 0 recall easy, 1 recall hard; one bar.
  void SetUpRecall(uint8_t mode, std::string_view bar) {
    platform.QueueBar(bar, mode == 0 ? 2 : 1);
    SetUpGame(g, host, mode);
  }

  // The input mode with steps 0 to 15 as given: the set-up keeps the last step
  // of its first pre-filled bar, two whole bars, three steps of the fourth and
  // the new bar. The dropped steps hold a note so that no bar is empty.
  void SetUpInput(std::string_view steps) {
    ASSERT_EQ(steps.size(), 16u);
    const std::string s(steps);
    for (const std::string& bar : {"100" + s.substr(0, 1), s.substr(1, 4), s.substr(5, 4),
                                   s.substr(9, 3) + "1", s.substr(12, 4)})
      platform.QueueBar(bar, 1);
    SetUpGame(g, host, 2);
    ASSERT_EQ(g.Pattern, s + "0");
  }

  // A recall pattern of any length, as the stage advance would have left it.
  void UseRecallPattern(const std::string& bars) {
    g.Pattern = bars + "0";
    const auto len = static_cast<int64_t>(g.Pattern.size());
    g.NoteState.Allocate(len);
    g.SlotText.Allocate(len);
    g.SlotAge.Allocate(len);
    g.SlotCombo.Allocate(len);
    g.BarNoteCount.Allocate(len / 4 + 1);
    g.PatternTicks = static_cast<int32_t>(len) * g.StepTicks;
    NextStage(g, host, kKeepPattern, kResizeTables);
  }

  // True when the game ended by its game-over sequence, false when closed.
  bool Run() { return RunToEnd(host, PlayGame(g, hi, host)); }

  Lines AllLines() const {
    Lines out;
    std::istringstream in(trace.Text());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Every wait with what followed it; the wipe's first.
  std::vector<Frame> Frames() const {
    std::vector<Frame> frames;
    for (const std::string& l : AllLines()) {
      int32_t clock = 0;
      int phase = 0;
      if (std::sscanf(l.c_str(), "wait clock=%d phase=%d", &clock, &phase) == 2) {
        frames.push_back({clock, phase, {}});
      } else if (!frames.empty()) {
        frames.back().lines.push_back(l);
      }
    }
    return frames;
  }

  std::vector<Frame> LoopFrames() const {
    std::vector<Frame> f = Frames();
    f.erase(f.begin(), f.begin() + std::min<size_t>(kWipeFrames, f.size()));
    return f;
  }
};

Lines StartingWith(const Lines& lines, std::string_view prefix) {
  Lines out;
  for (const std::string& l : lines)
    if (l.starts_with(prefix)) out.push_back(l);
  return out;
}

std::string Midi(uint32_t m) { return "midi " + std::to_string(m); }

Lines Midi(std::initializer_list<uint32_t> ms) {
  Lines out;
  for (uint32_t m : ms) out.push_back(Midi(m));
  return out;
}

Lines Chord(const std::array<uint32_t, 4>& c) { return Midi({c[0], c[1], c[2], c[3]}); }

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The MIDI of each loop frame that sent any, by the frame's clock, for frames
// of the given phase.
std::map<int32_t, Lines> MidiByClock(const std::vector<Frame>& frames, int phase) {
  std::map<int32_t, Lines> out;
  for (const Frame& f : frames) {
    if (f.phase != phase) continue;
    Lines m = StartingWith(f.lines, "midi ");
    if (!m.empty()) out[f.clock] = m;
  }
  return out;
}

// (clock of the frame, line) for the lines with this prefix.
std::vector<std::pair<int32_t, std::string>> Events(const std::vector<Frame>& frames,
                                                    std::string_view prefix) {
  std::vector<std::pair<int32_t, std::string>> out;
  for (const Frame& f : frames)
    for (const std::string& l : StartingWith(f.lines, prefix)) out.emplace_back(f.clock, l);
  return out;
}

// The game-over sequence saves the best list into the current directory.
struct PlayLoop : ::testing::Test {
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("play_loop_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(PlayLoop, WipeRevealsTheScreenFromTheRightWithoutKeysOrSound) {
  Game game;
  game.SetUpRecall(0, "1010");
  game.platform.on_frame = [&] { game.platform.close = game.platform.waits > kWipeFrames; };
  EXPECT_FALSE(game.Run());

  const std::vector<Frame> frames = game.Frames();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kWipeFrames + 1));
  EXPECT_EQ(frames[0].clock, -400 - 38 * 4);
  // After the wipe the count-in starts where the set-up left it.
  EXPECT_EQ(frames[kWipeFrames].clock, -400);
  EXPECT_EQ(game.platform.key_reads, 0u);
  for (int i = 0; i < kWipeFrames; ++i) {
    const Lines& l = frames[i].lines;
    const Lines clears = StartingWith(l, "clear ");
    EXPECT_EQ(clears, (Lines{"clear 300", "clear " + std::to_string(300 - 8 * i)})) << i;
    EXPECT_EQ(StartingWith(l, "present"), Lines{"present"}) << i;
    EXPECT_EQ(l.back(), "present") << i;
    EXPECT_TRUE(StartingWith(l, "midi").empty()) << i;
    EXPECT_TRUE(StartingWith(l, "frame").empty()) << i;
  }
  const Lines all = game.AllLines();
  EXPECT_EQ(StartingWith(all, "strip").size(), 1u);
}

TEST_F(PlayLoop, CountInSoundsBellsClicksAndChords) {
  Game game;
  game.SetUpRecall(0, "1010");  // 50 ticks a step, 4 a frame
  game.platform.on_frame = [&] { game.platform.close = game.g.Clock > 0; };
  game.Run();

  const Lines bell = Midi({BarBellOff, BarBellOn});
  const Lines plain = Midi({BeatClickOff, BeatClickOn(100)});
  const Lines accent = Midi({BeatClickOff, BeatClickOn(120)});
  const Lines off = {Midi(HitNoteOff)};
  const std::map<int32_t, Lines> expected = {
      {-400, Join({bell, off, Chord(CountInLowChord)})},
      {-352, Join({plain, off})},
      {-300, Join({accent, off})},
      {-252, Join({plain, off})},
      {-200, Join({bell, off})},
      {-152, Join({plain, off})},
      {-100, Join({accent, off, Chord(CountInHighChord)})},
      {-52, Join({plain, off})},
      // The bar at step 0, then the note of step 0 played by the game.
      {0, Join({bell, off, {Midi(HitNoteOn)}})},
  };
  EXPECT_EQ(MidiByClock(game.LoopFrames(), 0), expected);
}

TEST_F(PlayLoop, StepZeroRingsTwiceWhenTwoFramesStraddleIt) {
  Game game;
  game.SetUpRecall(0, "1010");
  // 49 ticks a step at 5 a frame: Clock goes -2, 3 around step 0.
  game.g.StepTicks = 49;
  game.g.Speed = 5;
  game.g.PatternTicks = 5 * 49;
  game.g.Clock = -8 * 49;
  game.platform.on_frame = [&] { game.platform.close = game.g.Clock > 8; };
  game.Run();

  const std::map<int32_t, Lines> sent = MidiByClock(game.LoopFrames(), 0);
  EXPECT_EQ(sent.count(-7), 0u);
  // The note of step 0 sounds already at -2; at 3 it is too young to be cut.
  EXPECT_EQ(sent.at(-2), Midi({BarBellOff, BarBellOn, HitNoteOff, HitNoteOn}));
  EXPECT_EQ(sent.at(3), Midi({BarBellOff, BarBellOn}));
  EXPECT_EQ(sent.count(8), 0u);
}

TEST_F(PlayLoop, ListeningPlaysEachNoteOnceThenEveryNoteWaitsAgain) {
  Game game;
  game.SetUpRecall(1, "1011");
  // Keys held all through listening count for nothing.
  game.platform.down[0] = game.platform.down[2] = true;
  game.platform.on_frame = [&] { game.platform.close = game.g.Phase == 1 && game.g.Clock > -300; };
  game.Run();

  const std::vector<Frame> frames = game.LoopFrames();
  std::vector<int32_t> played;
  for (const Frame& f : frames)
    for (const std::string& l : f.lines)
      if (f.phase == 0 && l == Midi(HitNoteOn)) played.push_back(f.clock);
  EXPECT_EQ(played, (std::vector<int32_t>{0, 100, 152}));
  EXPECT_TRUE(Events(frames, "judge").empty());

  // Listening ends once Clock reaches three steps past the pattern.
  const auto stages = Events(frames, "stage ");
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages[0].first, 396);
  EXPECT_NE(stages[0].second.find(" notes=10110 "), std::string::npos) << stages[0].second;
  EXPECT_NE(stages[0].second.find(" clock=-400 "), std::string::npos) << stages[0].second;
  EXPECT_NE(stages[0].second.find(" phase=1"), std::string::npos) << stages[0].second;
}

TEST_F(PlayLoop, KeyHeldFromListeningMustBeReleasedBeforeItCounts) {
  Game game;
  game.SetUpRecall(0, "1010");
  LoopPlatform& p = game.platform;
  p.down[0] = true;
  p.on_frame = [&] {
    const GameState& g = game.g;
    if (g.Phase == 1 && g.Clock >= 20) p.down[0] = g.Clock == 100;
    p.close = g.Phase == 1 && g.Clock > 200;
  };
  game.Run();

  const auto judged = Events(game.LoopFrames(), "judge");
  const auto passed = Events(game.LoopFrames(), "passed");
  using E = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(judged, (E{{100, "judge 2 0 perfect"}}));
  EXPECT_EQ(passed, (E{{72, "passed 0"}}));
}

struct EarlyPressCase {
  int32_t clock;
  const char* judged;  // nullptr: nothing happens
};

TEST_F(PlayLoop, PressGoesToTheNearestStepOfTheJudgedRange) {
  // 51 ticks a step, 4 a frame, counted from -408.
  const std::vector<EarlyPressCase> cases = {
      {-80, nullptr},                // nearest is step -1
      {-60, "judge 0 60 miss"},      // -34.5 rounds to -34: step 0
      {-52, "judge 0 52 miss"},
      {-12, "judge 0 12 bad"},
      {0, "judge 0 0 perfect"},
      {24, "judge 0 24 miss"},       // 49.5 rounds to even 50: still step 0
      {28, "judge 1 - miss"},        // a rest
      {252, nullptr},                // past the last step of the pattern
  };
  for (const EarlyPressCase& c : cases) {
    Game game;
    game.SetUpRecall(0, "1010");
    GameState& g = game.g;
    g.StepTicks = 51;
    g.PatternTicks = 5 * 51;
    g.Clock = -408;
    g.Phase = 1;
    game.platform.on_frame = [&] {
      game.platform.down[0] = g.Clock == c.clock;
      game.platform.close = g.Clock > c.clock;
    };
    game.Run();
    const Lines judged = StartingWith(game.AllLines(), "judge");
    EXPECT_EQ(judged, c.judged ? Lines{c.judged} : Lines{}) << "press at " << c.clock;
  }
}

TEST_F(PlayLoop, KeysPressedTogetherCountOnceButEachKeyHasItsOwnLatch) {
  Game game;
  game.SetUpRecall(0, "1010");
  LoopPlatform& p = game.platform;
  const GameState& g = game.g;
  p.on_frame = [&] {
    if (g.Phase != 1) return;
    p.down[0] = p.down[2] = g.Clock >= 0 && g.Clock < 40;  // Space and J together
    p.down[1] = g.Clock >= 4 && g.Clock < 40;                // F one frame later
    p.close = g.Clock > 60;
  };
  game.Run();

  using E = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(Events(game.LoopFrames(), "judge"),
            (E{{0, "judge 0 0 perfect"}, {4, "judge 0 - miss"}}));
}

TEST_F(PlayLoop, ReadsAllSixKeysEveryFrameInBothPhases) {
  Game game;
  game.SetUpRecall(0, "1010");
  LoopPlatform& p = game.platform;
  std::vector<uint64_t> reads;
  p.on_frame = [&] {
    reads.push_back(p.key_reads);
    p.down[0] = game.g.Phase == 1 && game.g.Clock % 8 == 0;
    p.close = game.g.Phase == 1 && game.g.Clock > 100;
  };
  game.Run();
  ASSERT_GT(reads.size(), static_cast<size_t>(kWipeFrames + 100));
  for (size_t i = kWipeFrames + 1; i < reads.size(); ++i)
    EXPECT_EQ(reads[i] - reads[i - 1], 6u) << "frame " << i;
}

TEST_F(PlayLoop, UnansweredNotesAreChargedOnceAStepAndAHalfLate) {
  Game game;
  game.SetUpRecall(0, "1010");
  game.platform.on_frame = [&] { game.platform.close = game.g.Stage == 2; };
  game.Run();

  const std::vector<Frame> frames = game.LoopFrames();
  using E = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(Events(frames, "passed"), (E{{72, "passed 0"}, {172, "passed 2"}}));
  // Two notes in the bar: 80 each. Then the next stage, as life is left.
  const auto lives = Events(frames, "frame ");
  ASSERT_FALSE(lives.empty());
  EXPECT_NE(lives.back().second.find(" life=320 "), std::string::npos) << lives.back().second;
  EXPECT_EQ(StartingWith(game.AllLines(), "stage 2 ").size(), 1u);
}

struct LifeCapCase {
  float life;
  const char* traced;
};

TEST_F(PlayLoop, EveryFrameRoundsLifeHalfToEvenAndCapsIt) {
  const std::vector<LifeCapCase> cases = {
      {472.5f, " life=472 "}, {473.5f, " life=474 "},  {481.2f, " life=480 "},
      {-0.5f, " life=0 "},    {-40000, " life=-32768 "}, {40000, " life=480 "},
  };
  for (const LifeCapCase& c : cases) {
    Game game;
    game.SetUpRecall(0, "1010");
    game.g.Life = c.life;
    game.platform.on_frame = [&] { game.platform.close = game.g.Clock > -390; };
    game.Run();
    const Lines traced = StartingWith(game.AllLines(), "frame ");
    ASSERT_FALSE(traced.empty());
    EXPECT_NE(traced.front().find(c.traced), std::string::npos) << c.life << ": " << traced.front();
  }
}

TEST_F(PlayLoop, TracesEachFrameAfterItsLogicAndBeforeItsDrawing) {
  Game game;
  game.SetUpRecall(0, "1010");
  game.platform.on_frame = [&] { game.platform.close = game.platform.waits > kWipeFrames + 1; };
  game.Run();

  const std::vector<Frame> frames = game.LoopFrames();
  ASSERT_FALSE(frames.empty());
  const Lines& first = frames[0].lines;
  auto frame = std::find_if(first.begin(), first.end(),
                            [](const std::string& l) { return l.starts_with("frame "); });
  ASSERT_NE(frame, first.end());
  EXPECT_EQ(*frame, "frame clock=-396 phase=0 life=480 score=0 combo=0 flash=0 hit=0 base=0");
  EXPECT_TRUE((frame - 1)->starts_with("midi ")) << *(frame - 1);
  EXPECT_EQ(*(frame + 1), "clear 300");
  EXPECT_EQ(first.back(), "present");
}

// Hands the game a life below zero mid-phase, then maybe one answer.
struct LateCheckCase {
  const char* name;
  bool answer_step_2;
  bool game_over;
};

TEST_F(PlayLoop, RecallGameEndsOnlyAtTheEndOfAPlayPhase) {
  for (const LateCheckCase& c : {LateCheckCase{"answers bring life back", true, false},
                                 LateCheckCase{"no answer", false, true}}) {
    Game game;
    game.SetUpRecall(0, "1010");
    GameState& g = game.g;
    LoopPlatform& p = game.platform;
    p.on_frame = [&] {
      if (g.Phase == 1 && g.Stage == 1) {
        p.down[0] = g.Clock == 0 || (c.answer_step_2 && g.Clock == 100);
        if (g.Clock == 40) g.Life = -5;  // Perfect at step 0 gave 10; one at step 2 gives 10 more
      }
      p.close = g.Stage == 2;
    };
    EXPECT_EQ(game.Run(), c.game_over) << c.name;

    const std::vector<Frame> frames = game.LoopFrames();
    const auto below = Events(frames, "frame clock=");
    int frames_without_life = 0;
    for (const auto& [clock, line] : below)
      if (line.find(" life=-") != std::string::npos) ++frames_without_life;
    EXPECT_GT(frames_without_life, 10) << c.name;
    if (c.game_over) {
      const Lines all = game.AllLines();
      EXPECT_EQ(StartingWith(all, "gameover ").size(), 1u);
      EXPECT_EQ(StartingWith(all, "save").size(), 1u);
      // The frame that ends the game neither traces nor draws: the sequence's
      // grey box is the next drawing.
      const Frame* last = nullptr;
      for (const Frame& f : frames)
        if (f.phase == 1 && f.clock == 396) last = &f;
      ASSERT_NE(last, nullptr);
      EXPECT_TRUE(StartingWith(last->lines, "frame").empty());
      Lines drawing;
      for (const std::string& l : last->lines)
        if (!l.starts_with("midi") && !l.starts_with("passed")) drawing.push_back(l);
      ASSERT_FALSE(drawing.empty());
      EXPECT_EQ(drawing.front(), "fill 0 0 300 148 #bbbbbb");
    }
  }
}

TEST_F(PlayLoop, PressingOnRestsFarPastTheGaugeEndsTheGameAtThePhaseEnd) {
  Game game;
  game.SetUpRecall(1, "1000");
  // Twenty bars: a play phase of about 1000 frames, a press every other frame.
  std::string bars;
  for (int i = 0; i < 20; ++i) bars += "0100";
  game.UseRecallPattern(bars);
  GameState& g = game.g;
  g.Phase = 1;
  LoopPlatform& p = game.platform;
  p.on_frame = [&] {
    p.down[0] = g.Phase == 1 && g.Stage == 1 && g.Clock >= 0 && g.Clock % 8 == 0;
    p.close = g.Stage == 2;
  };
  EXPECT_TRUE(game.Run());

  const Lines frames = StartingWith(game.AllLines(), "frame ");
  ASSERT_FALSE(frames.empty());
  EXPECT_NE(frames.back().find(" life=-32768 "), std::string::npos) << frames.back();
  EXPECT_EQ(StartingWith(game.AllLines(), "gameover ").size(), 1u);
  EXPECT_EQ(StartingWith(game.AllLines(), "stage 2 ").size(), 0u);
}

struct BarEndCase {
  int32_t start_clock;
  int32_t next_bar_clock;
};

TEST_F(PlayLoop, InputBarEndsDropTheTicksPastIt) {
  for (const BarEndCase& c : {BarEndCase{199, 0}, BarEndCase{196, 0}, BarEndCase{195, 199}}) {
    Game game;
    game.SetUpInput("1010101010101010");
    game.g.Clock = c.start_clock;
    game.platform.on_frame = [&] { game.platform.close = game.platform.waits > kWipeFrames + 1; };
    game.Run();
    const std::vector<Frame> frames = game.LoopFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].clock, c.start_clock);
    EXPECT_EQ(frames[1].clock, c.next_bar_clock) << "from " << c.start_clock;
  }
}

TEST_F(PlayLoop, InputNoteAnsweredJustBeforeTheBarEndStaysAnswered) {
  for (bool answer : {true, false}) {
    Game game;
    game.SetUpInput("0000100010001000");
    GameState& g = game.g;
    LoopPlatform& p = game.platform;
    g.Clock = 180;
    int carried = -1;
    p.on_frame = [&] {
      p.down[1] = answer && g.Clock == 196;
      if (g.SlotBase == 1) {
        carried = g.NoteState[0];
        p.close = true;
      }
    };
    game.Run();
    EXPECT_EQ(carried, answer ? 2 : 1) << "answered " << answer;
    const Lines judged = StartingWith(game.AllLines(), "judge");
    EXPECT_EQ(judged, answer ? Lines{"judge 4 4 great"} : Lines{});
  }
}

TEST_F(PlayLoop, InputNoteOnTheLastStepOfABarIsNeverChargedAsPassed) {
  Game game;
  game.SetUpInput("0011100010001000");
  GameState& g = game.g;
  game.platform.on_frame = [&] { game.platform.close = g.SlotBase == 1; };
  game.Run();

  const std::vector<Frame> frames = game.LoopFrames();
  using E = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(Events(frames, "passed"), (E{{172, "passed 2"}}));
  // 160 for the note of step 2, one of two in its bar.
  const auto traced = Events(frames, "frame ");
  EXPECT_NE(traced.back().second.find(" life=400 "), std::string::npos) << traced.back().second;
}

TEST_F(PlayLoop, InputGameEndsOnlyAtTheEndOfABar) {
  Game game;
  game.SetUpInput("1010101010101010");
  GameState& g = game.g;
  g.Clock = 0;
  game.platform.on_frame = [&] {
    if (g.Clock == 20 && g.SlotBase == 0) g.Life = -1;
  };
  EXPECT_TRUE(game.Run());

  // Frames go on with no life left until the one at 196 reaches the bar end;
  // it ends the game instead, and only the game-over frames follow, the
  // timeline standing at 200.
  const std::vector<Frame> frames = game.LoopFrames();
  auto ending = std::find_if(frames.begin(), frames.end(),
                             [](const Frame& f) { return f.clock == 196; });
  ASSERT_NE(ending, frames.end());
  EXPECT_TRUE(StartingWith(ending->lines, "frame").empty());
  EXPECT_EQ(ending->lines.front(), "fill 0 0 300 148 #bbbbbb");
  EXPECT_EQ(std::distance(ending, frames.end()), 1 + 26);
  for (auto f = ending + 1; f != frames.end(); ++f) EXPECT_EQ(f->clock, 200);
  EXPECT_EQ(StartingWith(game.AllLines(), "gameover ").size(), 1u);
  EXPECT_EQ(StartingWith(game.AllLines(), "stage 2 ").size(), 0u);
}

}  // namespace
}  // namespace br
