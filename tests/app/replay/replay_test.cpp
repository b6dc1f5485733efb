// The runner on its own output: whole runs of the program, in-process and
// through the real beatrecall-replay binary, each in a fresh directory so no
// score file leaks from one run into the next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/replay/replay.h"
#include "app/replay/script.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace br {
namespace {

namespace fs = std::filesystem;

using test::Lines;

size_t CountLines(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : Lines(text)) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Empty when equal; otherwise the first differing line with a few neighbours.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  const std::vector<std::string> e = Lines(expected), a = Lines(actual);
  size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  std::ostringstream out;
  out << "traces differ at line " << i + 1 << " (expected " << e.size() << " lines, got "
      << a.size() << ")\n";
  const size_t from = i >= 3 ? i - 3 : 0;
  for (size_t k = from; k < i; ++k) out << "    " << e[k] << "\n";
  out << "  - " << (i < e.size() ? e[i] : "<end>") << "\n";
  out << "  + " << (i < a.size() ? a[i] : "<end>") << "\n";
  for (size_t k = i + 1; k < std::min(a.size(), i + 3); ++k) out << "  + " << a[k] << "\n";
  if (e.size() == a.size() && i == e.size()) out << "  (only the final newline differs)\n";
  return out.str();
}

// A fresh directory per test, also the working directory while it runs.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("br_replay_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  // A fresh run directory under the test's own.
  fs::path Dir(const std::string& name) {
    fs::path d = root_ / name;
    fs::create_directories(d);
    return d;
  }

  using Result = test::ProgramRun;

  // Runs the real binary in dir with stdout and stderr captured.
  Result RunBinary(const fs::path& dir, const std::vector<std::string>& args) {
    test::ProgramSetting setting;
    setting.dir = dir.string();
    return test::RunProgram(BR_REPLAY_BINARY, args, setting);
  }

  // Runs the program in-process in dir; the trace in memory.
  std::string RunInProcess(const fs::path& dir, const std::string& script_text,
                           const std::string& frames = "", int* status = nullptr) {
    Script script;
    std::string error;
    EXPECT_TRUE(ParseScript(script_text, "inline", script, error)) << error;
    fs::current_path(dir);
    StringTrace trace;
    int s = RunReplay(script, trace, frames);
    fs::current_path(old_cwd_);
    if (status) *status = s;
    return trace.Text();
  }

  fs::path root_, old_cwd_;
};

TEST_F(ReplayTest, TitleScreenUntilTheCloseMatchesTheGoldenTrace) {
  const fs::path dir = Dir("run");
  fs::copy_file(fs::path(BR_GOLDEN_DIR) / "title_close50.script", dir / "script.txt");
  const Result r = RunBinary(dir, {"script.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string golden = test::ReadBytes(fs::path(BR_GOLDEN_DIR) / "title_close50.trace");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(FirstDifference(golden, r.out), "");
  EXPECT_FALSE(fs::exists(dir / "hiscore.sav")) << "a close never saves";
}

TEST_F(ReplayTest, FirstDifferenceShowsTheLineAndItsNeighbours) {
  EXPECT_EQ(FirstDifference("a\nb\n", "a\nb\n"), "");
  EXPECT_EQ(FirstDifference("1\n2\n3\n4\n5\n", "1\n2\n3\n4\nX\nY\n"),
            "traces differ at line 5 (expected 5 lines, got 6)\n"
            "    2\n    3\n    4\n  - 5\n  + X\n  + Y\n");
  EXPECT_EQ(FirstDifference("a\nb\n", "a\n"),
            "traces differ at line 2 (expected 2 lines, got 1)\n    a\n  - b\n  + <end>\n");
}

// Whole runs through the title screen's waits and reads: what the platform's
// clock and keys make the real program do, seen in the trace.
TEST_F(ReplayTest, TheClockAndTheKeysDriveTheTitleScreen) {
  struct Case {
    const char* name;
    const char* script;
    size_t presents;
    const char* start;  // the start line expected, or null for none
  } cases[] = {
      {"one frame each 25 ms", "close 50", 1, nullptr},
      {"the frame at 50 is shown before the close", "close 51", 2, nullptr},
      {"a wrapping tick counter keeps the frames", "tick 4294967290\nclose 51", 2, nullptr},
      {"close before the first frame", "close 0", 0, nullptr},
      {"space held from the start keeps the screen waiting", "down 0 space\nclose 1000", 0,
       nullptr},
      {"the menu starts once space is released", "down 0 space\nup 30 space\nclose 60", 1,
       nullptr},
      {"a tap between two frames starts a game", "down 30 space\nup 31 space\nclose 100", 2,
       "start 0"},
      {"j twice moves the cursor to the input mode",
       "down 60 j\nup 70 j\ndown 100 j\nup 110 j\ndown 200 space\nup 210 space\nclose 300", 8,
       "start 2"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::string trace = RunInProcess(Dir("run" + std::to_string(run++)), c.script);
    const std::vector<std::string> lines = Lines(trace);
    ASSERT_GE(lines.size(), 8u) << c.name;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"open", "midi 457", "midi 3009", "midi 9152", "strip"}))
        << c.name;
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"reset", "close", "exit"}))
        << c.name;
    // Presents of the title screen only: a game has its own opening frames.
    size_t presents = 0;
    for (const std::string& line : lines) {
      if (line.rfind("start ", 0) == 0) break;
      presents += line == "present";
    }
    EXPECT_EQ(presents, c.presents) << c.name;
    EXPECT_EQ(CountLines(trace, "start "), c.start ? 1u : 0u) << c.name;
    if (c.start) {
      EXPECT_NE(trace.find(std::string("\n") + c.start + "\n"), std::string::npos) << c.name;
    }
  }
}

// Like a recorded demo: the same script must replay to the same bytes, in a
// second run of the same process as well as in the binary.
TEST_F(ReplayTest, TheSameScriptReplaysToTheSameTrace) {
  const std::string script =
      "# into the input mode, a few presses, then no more answers until the close\n"
      "down 60 j\nup 70 j\ndown 100 j\nup 110 j\n"
      "down 200 space\nup 260 space\n"
      "down 4000 f\nup 4020 f\n"
      "down 5000 space\nup 5010 space\n"
      "down 5500 j\nup 5500 j\n"
      "close 60000\n";
  const std::string first = RunInProcess(Dir("a"), script);
  const std::string second = RunInProcess(Dir("b"), script);
  const fs::path dir = Dir("c");
  test::WriteBytes(dir / "demo.txt", script);
  const Result r = RunBinary(dir, {"--trace", "demo.trace", "demo.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "") << "the trace goes to its file only";

  EXPECT_EQ(CountLines(first, "start 2"), 1u);
  EXPECT_GT(CountLines(first, "stage "), 1u) << "the run must reach the game's stages";
  EXPECT_EQ(FirstDifference(first, second), "");
  EXPECT_EQ(FirstDifference(first, test::ReadBytes(dir / "demo.trace")), "");
}

TEST_F(ReplayTest, ScriptedRandomNumbersComeFirst) {
  // Two games that differ only in the numbers drawn for their first bars.
  const std::string keys = "down 30 space\nup 31 space\nclose 2000\n";
  const std::string plain = RunInProcess(Dir("a"), keys);
  const std::string ones = RunInProcess(Dir("b"), "rand 0.9 0.9 0.9 0.9 0.9 0.9 0.9 0.9\n" + keys);
  const std::string zeros = RunInProcess(Dir("c"), "rand 0 0 0 0 0 0 0 0\n" + keys);
  auto first_stage = [](const std::string& t) {
    size_t at = t.find("\nstage ");
    return at == std::string::npos ? std::string() : t.substr(at + 1, t.find('\n', at + 1) - at - 1);
  };
  ASSERT_NE(first_stage(ones), "");
  EXPECT_NE(first_stage(ones), first_stage(zeros));
  EXPECT_NE(first_stage(ones).find("pattern=1"), std::string::npos) << first_stage(ones);
  EXPECT_NE(first_stage(plain), "");
}

TEST_F(ReplayTest, HelpShowsBothFormsAndVersionNamesTheRunner) {
  const fs::path dir = Dir("help");
  for (const char* word : {"--help", "-h"}) {
    const Result r = RunBinary(dir, {word});
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.err, "") << word;
    for (const char* part : {"usage: beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] SCRIPT\n",
                             "       beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] JOURNAL\n",
                             "  -V, --version "})
      EXPECT_NE(r.out.find(part), std::string::npos) << word << ": " << part << "\n" << r.out;
  }
  for (const char* word : {"--version", "-V"}) {
    const Result r = RunBinary(dir, {word});
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.out, "beatrecall-replay " BR_VERSION "\n") << word;
  }
}

TEST_F(ReplayTest, MalformedScriptsAndBadArgumentsExitWithStatusTwoAndNoTrace) {
  struct Case {
    std::vector<std::string> args;
    const char* script;  // written to bad.txt when not null
    const char* err;     // expected stderr, or its first line for usage errors
  } cases[] = {
      {{"--trace", "out.trace", "bad.txt"}, "close 100\n# keys\ndown 5 x\n",
       "beatrecall-replay: bad.txt:3: unknown key 'x' (space, f or j)\n"},
      {{"bad.txt"}, "down 5 f\n",
       "beatrecall-replay: bad.txt: no 'close MS' line: the run would never end\n"},
      {{"--trace", "out.trace", "missing.txt"}, nullptr,
       "beatrecall-replay: missing.txt: cannot read: No such file or directory\n"},
      {{"--trace", "out.trace", "--frames", "bad.txt/frames", "bad.txt"}, "close 10\n",
       "beatrecall-replay: cannot create frames directory 'bad.txt/frames': Not a directory\n"},
      {{"--trace", "no/such/dir/out.trace", "bad.txt"}, "close 10\n",
       "beatrecall-replay: cannot write trace 'no/such/dir/out.trace': No such file or "
       "directory\n"},
      {{"--trace"}, nullptr, "beatrecall-replay: --trace needs a value (FILE)\n"},
      {{"--trace", "", "bad.txt"}, "close 10\n",
       "beatrecall-replay: --trace needs a value (FILE), not an empty one\n"},
      {{"--glyphs", "none.bin", "bad.txt"}, "close 10\n",
       "beatrecall-replay: cannot read glyph atlas 'none.bin': No such file or directory\n"},
      {{"--glyphs", "bad.txt", "bad.txt"}, "close 10\n",
       "beatrecall-replay: bad.txt: not a glyph atlas\n"},
      {{"--frames", "f", "--frames", "g", "bad.txt"}, "close 10\n",
       "beatrecall-replay: --frames given twice\n"},
      {{"--fast", "bad.txt"}, "close 10\n",
       "usage: beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] SCRIPT\n"
       "       beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] JOURNAL\n"
       "beatrecall-replay: unknown option '--fast'\n"},
      {{}, nullptr,
       "usage: beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] SCRIPT\n"
       "       beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] JOURNAL\n"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const fs::path dir = Dir("run" + std::to_string(run++));
    if (c.script) test::WriteBytes(dir / "bad.txt", c.script);
    const Result r = RunBinary(dir, c.args);
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err, c.err) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_FALSE(fs::exists(dir / "out.trace")) << name;
    EXPECT_FALSE(fs::exists(dir / "hiscore.sav")) << name;
  }
}

// A script is read whole before the run, with bounds on its size, its lines
// and how long a stream may stay silent; past any of them the runner stops
// at once with status 2 and one line.
TEST_F(ReplayTest, ScriptsPastTheirBoundsAreRefusedWithStatusTwo) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& dir)> make;  // gives the argument
    const char* err;
  };
  const Case cases[] = {
      {"an endless device", [](const fs::path&) { return std::string("/dev/zero"); },
       "beatrecall-replay: /dev/zero:1: line longer than 65536 bytes\n"},
      {"a FIFO nobody writes",
       [](const fs::path& dir) {
         EXPECT_EQ(mkfifo((dir / "silent").c_str(), 0644), 0);
         return std::string("silent");
       },
       "beatrecall-replay: silent: nothing to read for 3 seconds\n"},
      {"an over-long line",
       [](const fs::path& dir) {
         test::WriteBytes(dir / "long.txt", "close 50\n# " + std::string(65535, 'x') + "\ndown 5 f\n");
         return std::string("long.txt");
       },
       "beatrecall-replay: long.txt:2: line longer than 65536 bytes\n"},
      {"a script over 4 MiB",
       [](const fs::path& dir) {
         std::string text = "close 50\n";
         while (text.size() <= (size_t{4} << 20)) text += "# " + std::string(1000, '-') + "\n";
         test::WriteBytes(dir / "big.txt", text);
         return std::string("big.txt");
       },
       "beatrecall-replay: big.txt: longer than 4 MiB\n"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const fs::path dir = Dir("bound" + std::to_string(run++));
    const Result r = RunBinary(dir, {"--trace", "out.trace", c.make(dir)});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_FALSE(fs::exists(dir / "out.trace")) << c.name;
  }
}

// A FIFO or a line just within the bound reads as a file does.
TEST_F(ReplayTest, AScriptFromAFifoOrWithLongLinesWithinTheBoundRuns) {
  const fs::path dir = Dir("fifo");
  ASSERT_EQ(mkfifo((dir / "script").c_str(), 0644), 0);
  const std::string script = "# " + std::string(65534, 'x') + "\nclose 50\n";
  std::thread writer([&] {
    // Opens once the runner has opened its end, and gives up if it never does.
    int fd = -1;
    for (int i = 0; i < 500 && fd < 0; ++i) {
      fd = ::open((dir / "script").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0 || ::fcntl(fd, F_SETFL, 0) != 0) return;
    // In two parts with a pause, as a slow writer would.
    EXPECT_EQ(::write(fd, script.data(), 1000), 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::write(fd, script.data() + 1000, script.size() - 1000),
              static_cast<ssize_t>(script.size() - 1000));
    ::close(fd);
  });
  const Result r = RunBinary(dir, {"script"});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, RunInProcess(Dir("file"), "close 50\n"));
}

bool IsPng300x150(const std::string& bytes) {
  // Signature, then the IHDR chunk: width and height as big-endian 32-bit.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  return bytes.compare(12, 4, "IHDR") == 0 && be32(16) == 300 && be32(20) == 150;
}

TEST_F(ReplayTest, FramesAreWrittenAsNumberedPngs) {
  const fs::path dir = Dir("run");
  test::WriteBytes(dir / "s.txt", "close 80\n");
  const Result r = RunBinary(dir, {"--frames", "shots/a", "s.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(CountLines(r.out, "present"), 3u);
  // The window shows the bare strip at the first frame's wait, then each
  // presented title frame at the pump after it.
  for (const char* name : {"000001.png", "000002.png", "000003.png", "000004.png"})
    EXPECT_TRUE(IsPng300x150(test::ReadBytes(dir / "shots/a" / name))) << name;
  EXPECT_FALSE(fs::exists(dir / "shots/a/000005.png"));
  // Three title frames of the same menu: the same pixels each time.
  EXPECT_NE(test::ReadBytes(dir / "shots/a/000001.png"), test::ReadBytes(dir / "shots/a/000002.png"));
  EXPECT_EQ(test::ReadBytes(dir / "shots/a/000002.png"), test::ReadBytes(dir / "shots/a/000004.png"));
}

TEST_F(ReplayTest, AFrameThatCannotBeWrittenFailsTheRunButNotTheTrace) {
  const fs::path dir = Dir("run");
  fs::create_directories(dir / "shots/000002.png");  // a directory where a frame must go
  int status = -1;
  const std::string trace = RunInProcess(dir, "close 80\n", (dir / "shots").string(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(fs::exists(dir / "shots/000001.png"));
  EXPECT_FALSE(fs::exists(dir / "shots/000003.png")) << "frames after a failure are skipped";
  EXPECT_EQ(Lines(trace).back(), "exit");
  EXPECT_EQ(CountLines(trace, "present"), 3u);
}

}  // namespace
}  // namespace br
