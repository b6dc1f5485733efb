// Whole sessions of the real program through the scripted platform: the title
// screen's cursor, the first stage of each mode, games in a row with the best
// list carried through the file, and a save that fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay/replay.h"
#include "app/replay/script.h"
#include "store/hiscore_file.h"
#include "store/hiscore_table.h"
#include "store/hiscore_text.h"
#include "support/text_lines.h"

namespace br {
namespace {

namespace fs = std::filesystem;

using test::Lines;

std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// Each test runs the program in a fresh directory of its own.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("br_session_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    if (!HasFailure()) fs::remove_all(dir_);
  }

  std::string Play(const std::string& script_text) { return PlayWith(script_text, nullptr); }

  // As Play, calling on_line with every trace line as the game makes it: the
  // moment to do what another program would do meanwhile.
  std::string PlayWith(const std::string& script_text,
                       const std::function<void(std::string_view)>& on_line) {
    struct Hooked final : Trace {
      StringTrace text;
      const std::function<void(std::string_view)>* hook = nullptr;
      void Line(std::string_view line) override {
        text.Line(line);
        if (*hook) (*hook)(line);
      }
    } trace;
    trace.hook = &on_line;
    Script script;
    std::string error;
    EXPECT_TRUE(ParseScript(script_text, "session", script, error)) << error;
    EXPECT_EQ(RunReplay(script, trace, ""), 0);
    return trace.text.Text();
  }

  // The mode under the cursor in each title frame, from its underline.
  static std::vector<int> CursorModes(const std::string& trace) {
    std::vector<int> modes;
    for (const std::string& line : LinesStarting(trace, "line 20 ")) {
      int y = 0;
      if (std::sscanf(line.c_str(), "line 20 %d", &y) == 1) modes.push_back((y - 97) / 20);
    }
    return modes;
  }

  fs::path dir_, old_;
};

// The title's keys are read once a frame, at 25, 50, 75… ms.
struct CursorCase {
  const char* name;
  const char* keys;
  std::vector<int> modes;  // the first frames
};

TEST_F(Session, TitleCursorMovesWrapsAndRepeatsEverySixthFrame) {
  const std::vector<CursorCase> cases = {
      {"F wraps up to the input mode", "down 10 f\nup 12 f\n", {2, 2, 2}},
      {"J on the input mode wraps to the top",
       "down 10 f\nup 12 f\ndown 40 j\nup 42 j\n", {2, 0, 0}},
      {"held J repeats every sixth frame",
       "down 10 j\nup 400 j\n", {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0}},
      {"F and J held together move up, never down",
       "down 10 f\ndown 10 j\nup 400 f\nup 400 j\n",
       {2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 0}},
      // Seen by the first read, up at the second: the next tap acts at once.
      {"taps shorter than a frame each move once",
       "down 30 j\nup 35 j\ndown 55 j\nup 60 j\n", {0, 1, 2, 2}},
  };
  for (const CursorCase& c : cases) {
    const std::string trace = Play(std::string(c.keys) + "close 430\n");
    std::vector<int> modes = CursorModes(trace);
    modes.resize(std::min(modes.size(), c.modes.size()));
    EXPECT_EQ(modes, c.modes) << c.name;
  }
}

struct FirstStageCase {
  const char* name;
  const char* keys;  // picks the mode and starts it
  const char* rand;
  const char* start;
  const char* stage;
};

TEST_F(Session, EachModeStartsWithItsFirstStage) {
  const std::vector<FirstStageCase> cases = {
      {"recall easy", "down 40 space\n", "rand 0.75 0.25\n", "start 0",
       "stage 1 pattern=10000 notes=10000 bars=10 clock=-400 end=250 step=50 speed=4 phase=0"},
      {"recall hard", "down 10 j\nup 12 j\ndown 40 space\n", "rand 0.75 0.25 0.9 0.1\n",
       "start 1",
       "stage 1 pattern=10100 notes=10100 bars=20 clock=-400 end=250 step=50 speed=4 phase=0"},
      // The pre-filled bars 1001 0110 1010 0011, then the new bar 1100.
      {"input", "down 10 f\nup 12 f\ndown 40 space\n",
       "rand 0.6 0.1 0.2 0.7  0.3 0.8 0.9 0.4  0.5 0.0 0.99 0.49  0.1 0.2 0.7 0.8  0.7 0.6 0.1 0.2\n",
       "start 2",
       "stage 1 pattern=10110101000111000 notes=10110101000111000000 bars=32120 clock=-400 "
       "end=600 step=50 speed=4 phase=1"},
  };
  for (const FirstStageCase& c : cases) {
    const std::string trace = Play(std::string(c.rand) + c.keys + "close 200\n");
    EXPECT_EQ(LinesStarting(trace, "start"), std::vector<std::string>{c.start}) << c.name;
    const std::vector<std::string> stages = LinesStarting(trace, "stage");
    ASSERT_EQ(stages.size(), 1u) << c.name;
    EXPECT_EQ(stages[0], c.stage) << c.name;
  }
}

// A recall-easy game with one note at step 0 ("1000"), answered Perfect, then
// three presses on rests: life 480 - 480 = 0 at the end of the play phase.
// Returns the script's lines; start_ms is the title frame whose Space read
// starts the game, and the game's Space release is at the returned end.
uint32_t ScriptOneGame(std::string& out, uint32_t title_ms) {
  const uint32_t read = title_ms + 50;  // the title's second frame
  out += "down " + std::to_string(read - 10) + " space\n";
  out += "up " + std::to_string(read - 5) + " space\n";
  const uint32_t loop = read + 38 * 25;  // after the opening wipe
  auto tap = [&](uint32_t frame) {
    const uint32_t at = loop + 25 * frame;
    out += "down " + std::to_string(at - 10) + " space\nup " + std::to_string(at - 5) +
           " space\n";
  };
  // Listening takes frames 1..200; the play phase's Clock is 0 at frame 301.
  tap(301);
  for (uint32_t f : {305u, 315u, 325u}) tap(f);
  // The game is over after frame 400; animation 650 ms, pause 500 ms.
  const uint32_t prompt = loop + 25 * 400 + 650 + 500;
  const uint32_t down = prompt + 100;
  out += "down " + std::to_string(down) + " space\nup " + std::to_string(down + 200) +
         " space\n";
  return down + 200;
}

TEST_F(Session, GamesInARowCarryTheBestListThroughTheFile) {
  HiScoreTable seeded;
  seeded.HiScore[0][0] = 5000;
  seeded.HiLevel[0][0] = 9;
  seeded.HiScore[0][1] = 3000;
  seeded.HiLevel[0][1] = 4;
  seeded.HiScore[0][2] = 1000;
  seeded.HiLevel[0][2] = 2;
  seeded.HiScore[2][0] = 777;
  ASSERT_TRUE(SaveHiScores(seeded));

  std::string script = "rand 0.75 0.25 0.75 0.25\n";
  const uint32_t end1 = ScriptOneGame(script, 0);
  const uint32_t end2 = ScriptOneGame(script, end1);
  script += "close " + std::to_string(end2 + 200) + "\n";
  const std::string trace = Play(script);

  EXPECT_EQ(LinesStarting(trace, "judge"),
            (std::vector<std::string>{"judge 0 0 perfect", "judge 0 - miss", "judge 1 - miss",
                                      "judge 2 - miss", "judge 0 0 perfect", "judge 0 - miss",
                                      "judge 1 - miss", "judge 2 - miss"}));
  // 4800 goes between 5000 and 3000; the second 4800 ties and goes above it.
  EXPECT_EQ(LinesStarting(trace, "gameover"),
            (std::vector<std::string>{"gameover 4800 1 1", "gameover 4800 1 1"}));
  EXPECT_EQ(LinesStarting(trace, "load").size(), 3u) << "every title entry reads the file";
  EXPECT_EQ(LinesStarting(trace, "save").size(), 2u);
  EXPECT_EQ(Lines(trace).back(), "exit");

  HiScoreTable after;
  LoadHiScores(after);
  EXPECT_EQ((std::vector<int32_t>{after.HiScore[0][0], after.HiScore[0][1], after.HiScore[0][2]}),
            (std::vector<int32_t>{5000, 4800, 4800}));
  EXPECT_EQ((std::vector<int32_t>{after.HiLevel[0][0], after.HiLevel[0][1], after.HiLevel[0][2]}),
            (std::vector<int32_t>{9, 1, 1}));
  EXPECT_EQ(after.HiScore[2][0], 777) << "another mode's list was touched";

  // The title after the games shows the second place's digits.
  const std::vector<std::string> lines = Lines(trace);
  size_t last_load = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "load") last_load = i;
  std::string title;
  for (size_t i = last_load; i < lines.size(); ++i) title += lines[i] + "\n";
  EXPECT_NE(title.find("text 280 100 p12 12 \"0\"\ntext 271 101 p15 12 \"0\"\n"
                       "text 270 100 p12 12 \"0\"\ntext 261 101 p15 12 \"8\"\n"
                       "text 260 100 p12 12 \"8\"\ntext 251 101 p15 12 \"4\"\n"
                       "text 250 100 p12 12 \"4\"\n"),
            std::string::npos)
      << "4800 is not on the title's second row";
}

TEST_F(Session, AFailedSaveKeepsTheNewScoreOnTheTitleAndTheOldFileAlone) {
  // A directory of that name: no list to load, and no file can replace it.
  fs::create_directory(kHiScoreFileName);
  std::string script = "rand 0.75 0.25\n";
  const uint32_t end = ScriptOneGame(script, 0);
  script += "close " + std::to_string(end + 200) + "\n";

  ::testing::internal::CaptureStderr();
  const std::string trace = Play(script);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(LinesStarting(trace, "gameover"), std::vector<std::string>{"gameover 4800 1 0"});
  EXPECT_TRUE(LinesStarting(trace, "load").empty());
  EXPECT_NE(err.find("hiscore.sav"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(fs::is_directory(kHiScoreFileName));
  // The title after the game still shows the score that could not be saved.
  const std::string after_save = trace.substr(trace.rfind("save\n"));
  EXPECT_NE(after_save.find("text 250 80 p12 12 \"4\""), std::string::npos);
}

TEST_F(Session, AfterAFailedSaveTheTitleDoesNotReloadTheOlderFile) {
  HiScoreTable old;
  old.HiScore[0][0] = 100;
  ASSERT_TRUE(SaveHiScores(old));
  const std::string old_bytes = [] {
    std::ifstream in(kHiScoreFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::string script = "rand 0.75 0.25\n";
  const uint32_t end = ScriptOneGame(script, 0);
  script += "close " + std::to_string(end + 200) + "\n";

  // A file-size limit of a few bytes makes the save's write fail.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tiny = saved;
  tiny.rlim_cur = 8;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // (The failure's line on stderr is checked above; a captured stderr is a
  // file too, and the limit would cut it.)
  const std::string trace = Play(script);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(LinesStarting(trace, "gameover"), std::vector<std::string>{"gameover 4800 1 0"});
  const std::string after_save = trace.substr(trace.rfind("save\n"));
  EXPECT_EQ(after_save.find("load"), std::string::npos) << "the older file was read back";
  EXPECT_NE(after_save.find("text 250 80 p12 12 \"4\""), std::string::npos)
      << "the new first place is not on the title";
  std::ifstream in(kHiScoreFileName, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_bytes);
}

std::string FileBytes() {
  std::ifstream in(kHiScoreFileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<int32_t> RecallEasyScores() {
  HiScoreTable t;
  LoadHiScores(t);
  return {t.HiScore[0][0], t.HiScore[0][1], t.HiScore[0][2]};
}

TEST_F(Session, AGameSavedMeanwhileKeepsItsPlace) {
  HiScoreTable seeded;
  seeded.HiScore[0][0] = 1000;
  ASSERT_TRUE(SaveHiScores(seeded));
  std::string script = "rand 0.75 0.25\n";
  const uint32_t end = ScriptOneGame(script, 0);
  script += "close " + std::to_string(end + 200) + "\n";

  // While this game runs, another one in the same folder saves 6000.
  HiScoreTable other = seeded;
  other.HiScore[0][0] = 6000;
  other.HiScore[0][1] = 1000;
  const std::string trace = PlayWith(script, [&](std::string_view line) {
    if (line.starts_with("start ")) {
      ASSERT_TRUE(SaveHiScores(other));
    }
  });
  EXPECT_EQ(LinesStarting(trace, "gameover"), std::vector<std::string>{"gameover 4800 1 0"});
  EXPECT_EQ(RecallEasyScores(), (std::vector<int32_t>{6000, 4800, 1000}));
  // The title after the game shows the list as saved.
  const std::string after_save = trace.substr(trace.rfind("save\n"));
  EXPECT_NE(after_save.find("load"), std::string::npos);
  EXPECT_NE(after_save.find("text 250 80 p12 12 \"6\""), std::string::npos);
}

TEST_F(Session, ResultsOfFailedSavesReachTheFileWithTheNextSave) {
  // A directory of that name until the second game is over; then another
  // game saves 6000 there.
  fs::create_directory(kHiScoreFileName);
  HiScoreTable other;
  other.HiScore[0][0] = 6000;
  std::string script = "rand 0.75 0.25 0.75 0.25\n";
  const uint32_t end1 = ScriptOneGame(script, 0);
  const uint32_t end2 = ScriptOneGame(script, end1);
  script += "close " + std::to_string(end2 + 200) + "\n";
  int games_over = 0;
  ::testing::internal::CaptureStderr();
  const std::string trace = PlayWith(script, [&](std::string_view line) {
    if (line.starts_with("gameover") && ++games_over == 2) {
      fs::remove(kHiScoreFileName);
      ASSERT_TRUE(SaveHiScores(other));
    }
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(LinesStarting(trace, "save").size(), 2u);
  // Both games' places, the first one's kept since its save failed.
  EXPECT_EQ(RecallEasyScores(), (std::vector<int32_t>{6000, 4800, 4800}));
}

TEST_F(Session, ASingleGameWritesExactlyItsOwnTable) {
  // A list with LF line ends, as no save writes it: the game still saves its
  // own table, and a second run in a row gives the same bytes.
  HiScoreTable seeded;
  seeded.HiScore[0][0] = 5000;
  std::string lf;
  for (char c : HiScoreText(seeded))
    if (c != '\r') lf += c;
  std::ofstream(kHiScoreFileName, std::ios::binary) << lf;
  std::string script = "rand 0.75 0.25\n";
  const uint32_t end = ScriptOneGame(script, 0);
  script += "close " + std::to_string(end + 200) + "\n";
  Play(script);
  seeded.HiScore[0][1] = 4800;
  seeded.HiLevel[0][1] = 1;
  EXPECT_EQ(FileBytes(), HiScoreText(seeded));
}

TEST_F(Session, TheTitleSaysInOneLineWhenTheListCannotBeRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a link owned by another user: run as root";
  // A link that another user owns in a shared sticky folder is not followed,
  // for root as for anyone.
  HiScoreTable listed;
  listed.HiScore[0][0] = 7000;
  ASSERT_TRUE(SaveHiScores(listed, "list.sav"));
  fs::create_symlink("list.sav", kHiScoreFileName);
  ASSERT_EQ(lchown(kHiScoreFileName, 65533, 65533), 0);
  ASSERT_EQ(chmod(".", 01777), 0);
  const std::string list_bytes = FileBytes();

  std::string script = "rand 0.75 0.25\n";
  const uint32_t end = ScriptOneGame(script, 0);
  script += "close " + std::to_string(end + 200) + "\n";
  ::testing::internal::CaptureStderr();
  const std::string trace = Play(script);
  const std::string err = ::testing::internal::GetCapturedStderr();
  chmod(".", 0755);

  const std::vector<std::string> lines = Lines(err);
  ASSERT_EQ(lines.size(), 2u) << err;
  EXPECT_EQ(lines[0].rfind("beatrecall: cannot read the best list hiscore.sav: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("left alone"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("beatrecall: could not save the best list to hiscore.sav: ", 0), 0u) << lines[1];
  // The read is in the trace as any read of a file that is there; the game
  // went on with its own (empty) list, and the file is as it was.
  EXPECT_EQ(LinesStarting(trace, "load").size(), 1u);
  EXPECT_EQ(LinesStarting(trace, "gameover"), std::vector<std::string>{"gameover 4800 1 0"});
  EXPECT_TRUE(fs::is_symlink(kHiScoreFileName));
  std::ifstream in("list.sav", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), HiScoreText(listed));
}

}  // namespace
}  // namespace br
