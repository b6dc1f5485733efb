// Journals of whole sessions: a session recorded as the game records one,
// here over the scripted platform, replays to its own trace byte for byte,
// and to the replay runner's trace of the same script; cut or foreign
// journals stop with their own status and one line.
#include "app/replay/journal_replay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/replay/journal_platform.h"
#include "app/record/live_session.h"
#include "app/replay/replay.h"
#include "app/replay/scripted_platform.h"
#include "reliability/game_scripts.h"
#include "render/cairo/cairo_canvas.h"
#include "sound/midi_output.h"
#include "store/hiscore_file.h"
#include "store/hiscore_table.h"
#include "support/temp_dir.h"

namespace br {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& line_start) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find("\n" + line_start, at)) != std::string::npos; ++at) ++n;
  return n;
}

struct Result {
  int status = -1;
  std::string err;
};

// The real beatrecall-replay in dir; stdout is dropped, stderr kept.
Result RunReplayBinary(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path err = dir / ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 1);
    ::dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(BR_REPLAY_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(BR_REPLAY_BINARY, argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Result r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.err = test::ReadBytes(err);
  fs::remove(err);
  return r;
}

// Two games of the input mode from a best list already on disk, recorded
// once for all the tests: the journal, the session's trace, and the trace
// that the replay runner gives for the same script in the same folder.
class JournalReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    HiScoreTable before;
    before.HiScore[2][0] = 1234;
    before.HiLevel[2][0] = 9;
    const std::string score_path = dir_->File("hiscore.sav");
    ASSERT_TRUE(SaveHiScores(before, score_path));
    old_list_ = test::ReadBytes(score_path);

    const Script script = reliability::InputGamesScript(2);
    {
      ScriptedPlatform platform(script, score_path);
      // What the session's window showed, to hold the replay's frames against.
      fs::create_directories(dir_->File("shown"));
      platform.WriteFramesTo(dir_->File("shown"), WriteImagePng);
      CairoCanvas canvas;
      SilentMidiOutput silent;
      LiveSession session;
      std::string error;
      ASSERT_TRUE(session.Open({dir_->File("game.journal"), dir_->File("game.trace")}, error))
          << error;
      ASSERT_EQ(session.Run(platform, canvas, silent), 0);
    }
    journal_ = test::ReadBytes(dir_->File("game.journal"));
    trace_ = test::ReadBytes(dir_->File("game.trace"));

    // The runner reads and writes hiscore.sav in its current directory.
    fs::path runner_dir = fs::path(dir_->Path()) / "runner";
    fs::create_directories(runner_dir);
    test::WriteBytes(runner_dir / "hiscore.sav", old_list_);
    const fs::path cwd = fs::current_path();
    fs::current_path(runner_dir);
    StringTrace runner;
    ASSERT_EQ(RunReplay(script, runner, ""), 0);
    fs::current_path(cwd);
    runner_trace_ = runner.Text();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // An empty folder of its own.
  fs::path Dir(const std::string& name) {
    const fs::path d = fs::path(dir_->Path()) / name;
    fs::create_directories(d);
    return d;
  }

  static test::TempDir* dir_;
  static std::string old_list_, journal_, trace_, runner_trace_;
};

test::TempDir* JournalReplay::dir_ = nullptr;
std::string JournalReplay::old_list_, JournalReplay::journal_, JournalReplay::trace_,
    JournalReplay::runner_trace_;

TEST_F(JournalReplay, TheSessionsTraceIsTheRunnersTraceOfTheSameScript) {
  ASSERT_GT(Count(trace_, "gameover "), 1u) << "both games must reach their end";
  EXPECT_EQ(Count(trace_, "save"), 2u);
  EXPECT_TRUE(trace_ == runner_trace_) << "the live session's trace differs from the runner's";
}

TEST_F(JournalReplay, TheJournalHoldsEveryKindOfAnswer) {
  const std::string& j = journal_;
  ASSERT_EQ(j.rfind("beatrecall-journal 1\n", 0), 0u);
  EXPECT_EQ(j.substr(j.size() - 12), "\npump 1\nend\n");
  // The list as the title read it: the file that was there before the games.
  std::string hex;
  for (unsigned char c : old_list_) {
    const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  EXPECT_NE(j.find("\nread bytes " + hex + "\n"), std::string::npos);
  EXPECT_EQ(Count(j, "compose "), 2u);
  EXPECT_EQ(Count(j, "save 1"), 2u);
  EXPECT_GT(Count(j, "random "), 10u);
  EXPECT_GT(Count(j, "key f "), 10u);
  EXPECT_GT(Count(j, "repeat "), 0u) << "the Space waits repeat a pair";
}

TEST_F(JournalReplay, TheJournalReplaysToTheSessionsTraceInAnEmptyFolder) {
  const fs::path dir = Dir("replay");
  test::WriteBytes(dir / "game.journal", journal_);
  const Result r =
      RunReplayBinary(dir, {"--trace", "replay.trace", "--frames", "frames", "game.journal"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(test::ReadBytes(dir / "replay.trace") == trace_) << "the replay's trace differs";
  EXPECT_FALSE(fs::exists(dir / "hiscore.sav")) << "a journal's replay writes no best list";
  // The frames are the images the session's window showed, in its order;
  // more than were presented, for the place and the prompt show unpresented.
  std::vector<fs::path> shown, frames;
  for (const auto& e : fs::directory_iterator(fs::path(dir_->File("shown")))) shown.push_back(e.path());
  for (const auto& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
  std::sort(shown.begin(), shown.end());
  std::sort(frames.begin(), frames.end());
  EXPECT_GT(frames.size(), Count(trace_, "present"));
  ASSERT_EQ(frames.size(), shown.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].filename(), shown[i].filename());
    ASSERT_TRUE(test::ReadBytes(frames[i]) == test::ReadBytes(shown[i])) << frames[i];
  }
}

// A session that crashed leaves a journal cut anywhere: it replays to its
// last complete line, whose trace is the start of the session's, and says so.
TEST_F(JournalReplay, ACutJournalReplaysToTheCutAndSaysSo) {
  const std::string& j = journal_;
  const size_t middle_line_end = j.find('\n', j.size() / 2) + 1;
  struct Case {
    const char* name;
    size_t length;
    const char* says;
  } cases[] = {
      {"a third in, mid-line", j.size() / 3,
       "incomplete last line (the session did not shut down); replayed to line "},
      {"after a whole line", middle_line_end, "(the session did not shut down); replayed to there"},
      {"without its end line", j.size() - 4, "(the session did not shut down); replayed to there"},
      {"inside its end line", j.size() - 2, "incomplete last line"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const fs::path dir = Dir("cut" + std::to_string(run++));
    test::WriteBytes(dir / "cut.journal", j.substr(0, c.length));
    const Result r = RunReplayBinary(dir, {"--trace", "cut.trace", "cut.journal"});
    EXPECT_EQ(r.status, kJournalCutShort) << c.name;
    EXPECT_EQ(r.err.rfind("beatrecall-replay: cut.journal", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    const std::string cut_trace = test::ReadBytes(dir / "cut.trace");
    EXPECT_GT(cut_trace.size(), 0u) << c.name;
    EXPECT_EQ(trace_.compare(0, cut_trace.size(), cut_trace), 0)
        << c.name << ": not the start of the session's trace";
    EXPECT_FALSE(fs::exists(dir / "hiscore.sav")) << c.name;
  }
}

// A journal of another build: the game asks for what the journal does not
// hold next. Malformed journals never start.
TEST_F(JournalReplay, AForeignOrMalformedJournalStopsWithItsOwnStatus) {
  const std::string& j = journal_;
  const size_t first_j = j.find("\nkey j ") + 1;
  std::string other_key = j;
  other_key.replace(first_j, 5, "key f");
  std::string longer = j.substr(0, j.size() - 4) + "tick 1\nend\n";
  std::string malformed = j;
  malformed.replace(first_j, 5, "key x");
  const size_t line = static_cast<size_t>(std::count(j.begin(), j.begin() + first_j, '\n')) + 1;
  // One repeat past the bound, with the whole valid journal around it.
  const size_t first_repeat = j.find("\nrepeat ") + 1;
  std::string past_bound = j;
  past_bound.replace(first_repeat, j.find('\n', first_repeat) - first_repeat, "repeat 1001");
  const size_t repeat_line =
      static_cast<size_t>(std::count(j.begin(), j.begin() + first_repeat, '\n')) + 1;
  struct Case {
    const char* name;
    std::string journal;
    int status;
    std::string says;
  } cases[] = {
      {"another key", other_key, kJournalOtherBuild,
       ":" + std::to_string(line) + ": the game asks for a read of key j, the journal has 'key f"},
      {"more answers than the game asks for", longer, kJournalOtherBuild,
       "the program ended, the journal goes on with 'tick 1'"},
      {"an unknown key", malformed, 2,
       ":" + std::to_string(line) + ": unknown key 'x' (space, f or j)"},
      {"a repeat past the bound", past_bound, 2,
       ":" + std::to_string(repeat_line) + ": repeat needs a whole number from 1 to 1000, got '1001'"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const fs::path dir = Dir("foreign" + std::to_string(run++));
    test::WriteBytes(dir / "other.journal", c.journal);
    const Result r = RunReplayBinary(dir, {"--trace", "other.trace", "other.journal"});
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err.rfind("beatrecall-replay: other.journal:", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_EQ(fs::exists(dir / "other.trace"), c.status != 2) << c.name;
  }
}

// A journal that cannot be written never stops the game: one line, the game
// plays on to its end, and the session's status says a file lost lines.
TEST(LiveSession, AFileThatCannotBeWrittenLosesOnlyItself) {
  test::TempDir dir;
  LiveSession refused;
  std::string error;
  EXPECT_FALSE(refused.Open({dir.File("no/such/dir/j"), ""}, error));
  EXPECT_EQ(error, "cannot write the journal '" + dir.File("no/such/dir/j") +
                       "': No such file or directory");

  Script script;
  script.close_ms = 200;
  ScriptedPlatform platform(script, dir.File("hiscore.sav"));
  CairoCanvas canvas;
  SilentMidiOutput silent;
  LiveSession full;
  ASSERT_TRUE(full.Open({"/dev/full", dir.File("t")}, error)) << error;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(full.Run(platform, canvas, silent), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "beatrecall: cannot write the journal '/dev/full': No space left on device; the rest "
            "of it is lost\n");
  EXPECT_EQ(platform.Elapsed(), 200u) << "the game ran to its close";
  const std::string trace = test::ReadBytes(dir.File("t"));
  EXPECT_EQ(trace.substr(trace.size() - 5), "exit\n");
}

// The recorder's outputs where they are hostile, on a game that plays to its
// save: the session's status, its lines on stderr, and whether it saved.
TEST(LiveSession, HostileOutputsCostTheirLinesAndNeverTheSave) {
  std::signal(SIGPIPE, SIG_IGN);  // as the game's main does
  std::signal(SIGXFSZ, SIG_IGN);
  int closed_pipe[2];
  ASSERT_EQ(pipe(closed_pipe), 0);
  close(closed_pipe[0]);
  const std::string closed = "/dev/fd/" + std::to_string(closed_pipe[1]);
  struct Row {
    const char* what;
    std::string journal, trace;  // "J", "T": files in the folder
    rlim_t size_limit;           // 0: none
    bool fifo_reader_late;       // the trace "F" a FIFO whose reader comes after a second
    int status;
    std::string said;
  } rows[] = {
      {"files", "J", "T", 0, false, 0, ""},
      {"the trace on a FIFO whose reader comes late", "J", "F", 0, true, 0,
       "beatrecall: the trace 'F' is a FIFO with no reader; waiting 3 seconds for one\n"},
      {"the journal on /dev/full", "/dev/full", "T", 0, false, 1,
       "beatrecall: cannot write the journal '/dev/full': No space left on device; the rest of it "
       "is lost\n"},
      {"the trace on a pipe nobody reads", "J", closed, 0, false, 1,
       "beatrecall: cannot write the trace '" + closed + "': Broken pipe; the rest of it is lost\n"},
      {"a file-size limit of 64 KiB", "J", "T", 64 * 1024, false, 1,
       "beatrecall: cannot write the trace 'T': File too large; the rest of it is lost\n"
       "beatrecall: cannot write the journal 'J': File too large; the rest of it is lost\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    test::InDirectory in(dir.Path());
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript("down 200 space\nup 260 space\ndown 40000 space\nup 40100 space\n"
                            "close 45000\n",
                            "game", script, error))
        << error;
    ScriptedPlatform platform(script, "hiscore.sav");
    CairoCanvas canvas;
    SilentMidiOutput silent;
    std::string read_back;
    std::thread reader;
    if (row.fifo_reader_late) {
      ASSERT_EQ(mkfifo("F", 0600), 0);
      reader = std::thread([&read_back] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        read_back = test::ReadBytes("F");
      });
    }
    LiveSession session;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(session.Open({row.journal, row.trace}, error)) << error;
    std::string said = ::testing::internal::GetCapturedStderr();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    if (row.size_limit != 0) {
      rlimit limited = old;
      limited.rlim_cur = row.size_limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ::testing::internal::CaptureStderr();
    const int status = session.Run(platform, canvas, silent);
    said += ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    if (reader.joinable()) {
      reader.join();
      EXPECT_EQ(read_back.substr(read_back.size() - 5), "exit\n") << "the reader got the trace";
    }
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(said, row.said);
    EXPECT_TRUE(fs::exists("hiscore.sav")) << "the game did not get to its save";
    EXPECT_EQ(platform.Elapsed(), 45000u) << "the game ran to its close";
  }
  close(closed_pipe[1]);
}

}  // namespace
}  // namespace br
