// The real game in a real window under Xvfb, played with real key presses:
// title, cursor, a lost recall game, the prompt, the saved best list, a close
// in the middle of a game, and the count-in heard through SDL's disk audio.
#include <cairo.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/image.h"
#include "store/hiscore_file.h"
#include "store/hiscore_table.h"
#include "window/xvfb_server.h"

namespace br {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::XvfbServer;

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int s = pclose(pipe);
  if (status != nullptr) *status = s;
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// How the game is started, for the tests of signals.
struct Start {
  const char* audio_driver = "disk";
  bool stderr_unread = false;   // a pipe whose reader has gone; else stderr.txt in the folder
  bool hangup_ignored = false;  // as nohup starts it
  std::vector<std::string> args = {};  // the game's options
  std::vector<std::pair<std::string, std::string>> env = {};  // set, or unset when empty
};

class GameEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->Display().empty()) << server_->Error();
    dir_ = fs::temp_directory_path() /
           ("beatrecall-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    server_.reset();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Starts the real game in the test's directory, its sound going to a file.
  void Launch(const Start& how = {}) {
    int unread[2] = {-1, -1};
    if (how.stderr_unread) {
      ASSERT_EQ(pipe(unread), 0);
      close(unread[0]);
    }
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      if (how.stderr_unread && dup2(unread[1], 2) != 2) _exit(126);
      // Kept in the test's directory, which stays when a test fails.
      const int err = how.stderr_unread ? -1 : open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
      signal(SIGPIPE, SIG_DFL);
      signal(SIGHUP, how.hangup_ignored ? SIG_IGN : SIG_DFL);
      setenv("DISPLAY", server_->Display().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("SDL_AUDIODRIVER", how.audio_driver, 1);
      setenv("SDL_DISKAUDIOFILE", (dir_ / "audio.raw").c_str(), 1);
      for (const auto& [name, value] : how.env) {
        if (value.empty()) {
          unsetenv(name.c_str());
        } else {
          setenv(name.c_str(), value.c_str(), 1);
        }
      }
      std::vector<char*> argv{const_cast<char*>(BR_GAME_BINARY)};
      for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(BR_GAME_BINARY, argv.data());
      _exit(127);
    }
    if (how.stderr_unread) close(unread[1]);
    ASSERT_TRUE(WaitFor(
        [&] {
          window_ = Shell("DISPLAY=" + server_->Display() + " xdotool search --name '^Beatrecall$'");
          window_ = window_.substr(0, window_.find('\n'));
          return !window_.empty() && window_.find_first_not_of("0123456789") == std::string::npos;
        },
        10s))
        << "no game window appeared";
  }

  std::string X(const std::string& command) {
    return Shell("DISPLAY=" + server_->Display() + " " + command);
  }
  void Tap(const char* key) { X("xdotool key --window " + window_ + " " + key); }
  // The title reads each cursor key twice a frame and the second read also
  // takes a tap, so a tap landing between the two does not move the cursor;
  // a player taps again, and so does the test.
  bool TapUntil(const char* key, const std::function<bool()>& moved) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Tap(key);
      if (WaitFor(moved, 1s)) return true;
    }
    return false;
  }
  // Long enough for two reads in a row to see the key down.
  void Hold(const char* key, std::chrono::milliseconds ms) {
    X("xdotool keydown --window " + window_ + " " + key);
    std::this_thread::sleep_for(ms);
    X("xdotool keyup --window " + window_ + " " + key);
  }

  std::vector<Rgb> Pixels(const std::vector<std::pair<int, int>>& points) {
    std::string command = std::string(BR_WINDOW_PROBE) + " pixels " + window_;
    for (auto [x, y] : points) command += " " + std::to_string(x) + "," + std::to_string(y);
    std::istringstream lines(X(command));
    std::vector<Rgb> pixels;
    unsigned r, g, b;
    while (lines >> r >> g >> b)
      pixels.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
    return pixels;
  }
  Rgb Pixel(int x, int y) {
    auto p = Pixels({{x, y}});
    return p.empty() ? Rgb{1, 2, 3} : p[0];
  }
  std::vector<Rgb> Region(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> points;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) points.push_back({x, y});
    return Pixels(points);
  }

  static bool HasColour(const std::vector<Rgb>& pixels, Rgb c) {
    for (const Rgb& p : pixels)
      if (p == c) return true;
    return false;
  }

  static size_t CountColour(const std::vector<Rgb>& pixels, Rgb c) {
    size_t n = 0;
    for (const Rgb& p : pixels) n += p == c;
    return n;
  }

  int WaitExit(std::chrono::milliseconds limit) {
    int status = -1;
    const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return -1;
    pid_ = -1;
    return status;
  }

  void Close() { X(std::string(BR_WINDOW_PROBE) + " close " + window_); }

  // The window at scale 1 as 0x00RRGGBB pixels, row after row; empty when
  // it is not 300 x 150.
  std::vector<uint32_t> WindowImage() {
    std::istringstream in(X(std::string(BR_WINDOW_PROBE) + " image " + window_));
    std::string magic;
    int width = 0, height = 0, max = 0;
    in >> magic >> width >> height >> max;
    in.get();
    std::vector<uint32_t> pixels;
    unsigned char rgb[3];
    while (in.read(reinterpret_cast<char*>(rgb), 3))
      pixels.push_back(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
    if (magic != "P6" || width != Image::kWidth || height != Image::kHeight ||
        pixels.size() != static_cast<size_t>(width * height))
      pixels.clear();
    EXPECT_FALSE(pixels.empty()) << "no 300 x 150 window image";
    return pixels;
  }

  static std::vector<uint32_t> PngPixels(const fs::path& path) {
    std::vector<uint32_t> pixels;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(s);
      const int stride = cairo_image_surface_get_stride(s);
      const unsigned char* data = cairo_image_surface_get_data(s);
      for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
          pixels.push_back(
              reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x] &
              0xFFFFFFu);
    }
    cairo_surface_destroy(s);
    return pixels;
  }

  // Under the cursor's underline (palette blue) at the row of a mode.
  bool CursorOn(int mode) { return Pixel(60, 20 * mode + 97) == Rgb{0, 0, 128}; }

  // From the title with the cursor on the first mode: starts recall easy,
  // mashes Space until the gauge is empty, and waits for "GAME OVER" and then
  // "PRESS SPACE KEY".
  void MashRecallEasyToThePrompt() {
    Tap("space");
    const Rgb gauge{187, 119, 119};
    ASSERT_TRUE(WaitFor([&] { return Pixel(152, 12) == gauge; }, 5s)) << "no play screen";
    ASSERT_TRUE(WaitFor(
        [&] {
          Tap("space");
          return Pixel(152, 12) != gauge && Pixel(0, 0) != Rgb{187, 187, 187};
        },
        30s))
        << "the life gauge never emptied";

    // With the gauge empty no prompt is drawn, so light blue at y = 70 is
    // "GAME OVER"; then "PRESS SPACE KEY" darkens the row below the lane.
    ASSERT_TRUE(WaitFor([&] { return HasColour(Region(70, 75, 200, 95), Rgb{0, 0, 255}); }, 15s))
        << "no GAME OVER text";
    const size_t black_before = CountColour(Region(80, 120, 200, 135), Rgb{0, 0, 0});
    ASSERT_TRUE(WaitFor(
        [&] { return CountColour(Region(80, 120, 200, 135), Rgb{0, 0, 0}) > black_before + 40; },
        5s))
        << "no PRESS SPACE KEY prompt";
  }

  std::unique_ptr<XvfbServer> server_;
  fs::path dir_;
  pid_t pid_ = -1;
  std::string window_;
};

TEST_F(GameEndToEnd, PlaysAGameFromTheTitleToANewBestList) {
  Launch();
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s)) << "the title screen did not show";

  EXPECT_EQ(Pixel(0, 0), (Rgb{100, 100, 100}));
  EXPECT_EQ(Pixel(150, 147), (Rgb{175, 175, 175}));
  EXPECT_EQ(Pixel(299, 0), (Rgb{249, 249, 249}));
  for (const Rgb& p : Region(0, 148, 299, 148)) ASSERT_EQ(p, (Rgb{187, 187, 187})) << "row 148";
  const std::vector<Rgb> empty_list = Region(160, 80, 200, 95);

  ASSERT_TRUE(TapUntil("j", [&] { return CursorOn(1) && !CursorOn(0); })) << "J did not move down";
  ASSERT_TRUE(TapUntil("f", [&] { return CursorOn(0) && !CursorOn(1); })) << "F did not move up";

  ASSERT_NO_FATAL_FAILURE(MashRecallEasyToThePrompt());
  EXPECT_FALSE(fs::exists(dir_ / "hiscore.sav")) << "saved before the prompt was answered";

  Hold("space", 150ms);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "hiscore.sav"); }, 3s)) << "no save";
  HiScoreTable t;
  LoadHiScores(t, (dir_ / "hiscore.sav").string());
  EXPECT_GE(t.HiLevel[0][0], 1) << "the first place did not take the game";
  EXPECT_EQ(t.HiScore[1][0], 0);
  EXPECT_EQ(t.HiScore[2][0], 0);

  // Back on the title, the first row shows the new entry.
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 3s)) << "no title after the game";
  EXPECT_TRUE(WaitFor([&] { return Region(160, 80, 200, 95) != empty_list; }, 2s))
      << "the first place still shows the empty list";

  Close();
  const int status = WaitExit(2s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(GameEndToEnd, ClosingDuringAGameLeavesTheBestListAsItWas) {
  HiScoreTable before;
  before.HiScore[0][0] = 123456;
  before.HiLevel[0][0] = 7;
  before.HiScore[2][1] = 4800;
  before.HiLevel[2][1] = 300;
  ASSERT_TRUE(SaveHiScores(before, (dir_ / "hiscore.sav").string()));
  const std::string bytes = ReadFile(dir_ / "hiscore.sav");

  Launch();
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s));
  Tap("space");
  ASSERT_TRUE(WaitFor([&] { return Pixel(152, 12) == Rgb{187, 119, 119}; }, 5s)) << "no game";
  for (int i = 0; i < 5; ++i) Tap("space");
  Close();
  const int status = WaitExit(2s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(dir_ / "hiscore.sav"), bytes);
}

// Another X client destroys the window during a game: the game's one line
// (Xlib's own handler printed a block and exited 1), the orderly shut-down
// of a close (the trace ends with it), and the list as it was.
TEST_F(GameEndToEnd, AWindowDestroyedByAnotherClientEndsTheGameInOrder) {
  HiScoreTable before;
  before.HiScore[0][0] = 123456;
  before.HiLevel[0][0] = 7;
  ASSERT_TRUE(SaveHiScores(before, (dir_ / "hiscore.sav").string()));
  const std::string bytes = ReadFile(dir_ / "hiscore.sav");

  Launch({.args = {"--trace", "game.trace"}});
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s));
  Tap("space");
  ASSERT_TRUE(WaitFor([&] { return Pixel(152, 12) == Rgb{187, 119, 119}; }, 5s)) << "no game";
  X(std::string(BR_WINDOW_PROBE) + " destroy " + window_);
  const int status = WaitExit(3s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Beside the disk audio driver's own two lines, which only the test's
  // driver prints.
  std::string err = ReadFile(dir_ / "stderr.txt");
  while (err.rfind("CRITICAL: ", 0) == 0) err.erase(0, err.find('\n') + 1);
  EXPECT_EQ(err.rfind("beatrecall: the game window was lost (X error: BadWindow", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  const std::string trace = ReadFile(dir_ / "game.trace");
  EXPECT_GE(trace.size(), 5u);
  EXPECT_EQ(trace.substr(trace.size() - 5), "exit\n");
  EXPECT_EQ(ReadFile(dir_ / "hiscore.sav"), bytes);
}

// With no sound device the game's first line, at start-up, goes to a stderr
// whose reader has gone: the line is lost and the game plays on.
TEST_F(GameEndToEnd, AStderrNobodyReadsDoesNotEndTheGame) {
  Launch({.audio_driver = "no-such-driver", .stderr_unread = true});
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s)) << "the title screen did not show";
  ASSERT_TRUE(TapUntil("j", [&] { return CursorOn(1); })) << "the game does not answer its keys";
  Close();
  const int status = WaitExit(2s);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A hang-up during a game ends it as a close request does: exit status 0
// after the shut-down, and the best list left as it was. Under nohup the
// game goes on.
TEST_F(GameEndToEnd, HangUpEndsTheGameLikeAClose) {
  struct Case {
    const char* name;
    int signal;
    bool hangup_ignored;
    bool ends;
  };
  const Case cases[] = {
      {"SIGHUP", SIGHUP, false, true},
      {"SIGTERM", SIGTERM, false, true},
      {"SIGINT", SIGINT, false, true},
      {"SIGHUP under nohup", SIGHUP, true, false},
  };
  HiScoreTable before;
  before.HiScore[0][0] = 123456;
  ASSERT_TRUE(SaveHiScores(before, (dir_ / "hiscore.sav").string()));
  const std::string bytes = ReadFile(dir_ / "hiscore.sav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch({.hangup_ignored = c.hangup_ignored});
    ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s));
    Tap("space");
    ASSERT_TRUE(WaitFor([&] { return Pixel(152, 12) == Rgb{187, 119, 119}; }, 5s)) << "no game";
    ASSERT_EQ(kill(pid_, c.signal), 0);
    int status = WaitExit(c.ends ? 2s : 1s);
    if (!c.ends) {
      EXPECT_EQ(status, -1) << "the game ended";
      EXPECT_EQ(Pixel(152, 12), (Rgb{187, 119, 119})) << "the game stopped";
      Close();
      status = WaitExit(2s);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(dir_ / "hiscore.sav"), bytes);
  }
}

// A real game with --record and --trace, from a best list already on disk:
// its journal replays in an empty folder to the same trace byte for byte and
// to the player's own frames, and cut in the middle, to the cut.
TEST_F(GameEndToEnd, ARecordedGameReplaysToItsOwnTraceInAnEmptyFolder) {
  HiScoreTable before;
  before.HiScore[0][0] = 123456;
  before.HiLevel[0][0] = 7;
  ASSERT_TRUE(SaveHiScores(before, (dir_ / "hiscore.sav").string()));
  const std::string old_list = ReadFile(dir_ / "hiscore.sav");

  Launch({.args = {"--record", "game.journal", "--trace", "game.trace"}});
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s)) << "the title screen did not show";
  ASSERT_TRUE(TapUntil("j", [&] { return CursorOn(1) && !CursorOn(0); })) << "J did not move down";
  ASSERT_TRUE(TapUntil("f", [&] { return CursorOn(0) && !CursorOn(1); })) << "F did not move up";
  ASSERT_NO_FATAL_FAILURE(MashRecallEasyToThePrompt());
  // What the player sees at the prompt: the place and the prompt, neither
  // of them presented.
  const std::vector<uint32_t> prompt = WindowImage();
  Hold("space", 150ms);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(dir_ / "hiscore.sav") != old_list; }, 3s))
      << "the game's place was not saved";
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 3s)) << "no title after the game";
  const std::vector<uint32_t> title = WindowImage();
  Close();
  const int status = WaitExit(2s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string journal = ReadFile(dir_ / "game.journal");
  const std::string trace = ReadFile(dir_ / "game.trace");
  ASSERT_EQ(journal.rfind("beatrecall-journal 1\n", 0), 0u);
  EXPECT_EQ(journal.substr(journal.size() - 4), "end\n");
  EXPECT_NE(trace.find("\ngameover "), std::string::npos);
  EXPECT_NE(trace.find("\nsave\n"), std::string::npos);

  const fs::path empty = dir_ / "replay";
  fs::create_directories(empty);
  fs::copy_file(dir_ / "game.journal", empty / "game.journal");
  int replay_status = -1;
  std::string said = Shell("cd " + empty.string() + " && " + BR_REPLAY_BINARY +
                               " --trace replay.trace --frames frames game.journal",
                           &replay_status);
  EXPECT_TRUE(WIFEXITED(replay_status) && WEXITSTATUS(replay_status) == 0) << replay_status << said;
  EXPECT_EQ(said, "");
  EXPECT_TRUE(ReadFile(empty / "replay.trace") == trace) << "the replay's trace differs";
  EXPECT_FALSE(fs::exists(empty / "hiscore.sav")) << "the replay read or wrote the folder's list";
  // The frames are what the window showed: the screenshots are among them.
  size_t frames = 0, presents = 0;
  bool prompt_shown = false, title_shown = false;
  for (const auto& e : fs::directory_iterator(empty / "frames")) {
    ++frames;
    const std::vector<uint32_t> frame = PngPixels(e.path());
    prompt_shown = prompt_shown || frame == prompt;
    title_shown = title_shown || frame == title;
  }
  for (size_t at = 0; (at = trace.find("\npresent\n", at)) != std::string::npos; ++at) ++presents;
  EXPECT_GT(frames, presents) << "the place and the prompt show without a present";
  EXPECT_TRUE(prompt_shown) << "no frame is the window at the prompt";
  EXPECT_TRUE(title_shown) << "no frame is the window on the title";

  // Cut in the middle, as a crash leaves it.
  std::ofstream(empty / "cut.journal", std::ios::binary) << journal.substr(0, journal.size() / 2);
  said = Shell("cd " + empty.string() + " && " + BR_REPLAY_BINARY +
                   " --trace cut.trace cut.journal",
               &replay_status);
  EXPECT_TRUE(WIFEXITED(replay_status) && WEXITSTATUS(replay_status) == 3) << replay_status << said;
  EXPECT_EQ(said.rfind("beatrecall-replay: cut.journal", 0), 0u) << said;
  EXPECT_NE(said.find("replayed to"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  const std::string cut_trace = ReadFile(empty / "cut.trace");
  EXPECT_GT(cut_trace.size(), 0u);
  EXPECT_LT(cut_trace.size(), trace.size());
  EXPECT_EQ(trace.compare(0, cut_trace.size(), cut_trace), 0) << "not the start of the trace";
}

// The game-over prompt draws no trace line; killed there after 2 s, the
// session's trace and journal still hold everything up to the prompt, its
// "gameover" line with it.
TEST_F(GameEndToEnd, ASessionKilledAtThePromptKeepsItsGameoverLine) {
  Launch({.args = {"--record", "game.journal", "--trace", "game.trace"}});
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s)) << "the title screen did not show";
  ASSERT_NO_FATAL_FAILURE(MashRecallEasyToThePrompt());
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(kill(pid_, SIGKILL), 0);
  ASSERT_NE(WaitExit(2s), -1);

  // The prompt's text, half a second after the gameover line, is the last
  // line the game wrote: the trace on disk is whole.
  const std::string trace = ReadFile(dir_ / "game.trace");
  const size_t gameover = trace.rfind("\ngameover ");
  ASSERT_NE(gameover, std::string::npos)
      << "the trace ends: " << trace.substr(trace.size() - std::min<size_t>(trace.size(), 200));
  const std::string prompt = "\ntext 80 120 p0 12 \"PRESS SPACE KEY\"\n";
  EXPECT_EQ(trace.find('\n', gameover + 1), trace.size() - prompt.size());
  EXPECT_EQ(trace.substr(trace.size() - prompt.size()), prompt);
  const std::string journal = ReadFile(dir_ / "game.journal");
  const size_t last_tick = journal.rfind("\ntick ");
  ASSERT_NE(last_tick, std::string::npos);
  EXPECT_NE(journal.find("\nkey space 0\npump 0\n", last_tick), std::string::npos)
      << "the journal does not reach the prompt's waits";
}

// The menu entry's options: the best list in the XDG data folder, made for
// it, read on the title; the window twice as large with the title drawn in
// 2 x 2 blocks.
TEST_F(GameEndToEnd, UserDataAndScaleTwoKeepTheListInTheXdgFolder) {
  const fs::path home = dir_ / "home";
  fs::create_directories(home);
  // The first place of the recall-easy list, at twice its place on the title.
  const auto first_place = [&] { return Region(320, 160, 400, 190); };
  const auto run = [&](const std::vector<std::pair<std::string, std::string>>& env) {
    Launch({.args = {"--user-data", "--scale", "2"}, .env = env});
    // The cursor's underline at (60, 97), a 2 x 2 block from (120, 194).
    EXPECT_TRUE(WaitFor([&] { return Pixel(120, 194) == Rgb{0, 0, 128}; }, 5s)) << "no title";
    EXPECT_EQ(Pixel(121, 195), (Rgb{0, 0, 128}));
    EXPECT_TRUE(Contains(X("xwininfo -id " + window_), "Width: 600\n"));
    const std::vector<Rgb> shown = first_place();
    Close();
    const int status = WaitExit(2s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return shown;
  };
  const auto mode = [](const fs::path& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };

  struct Case {
    const char* name;
    std::string xdg_data_home;  // empty: unset
    fs::path folder;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME unset", "", home / ".local" / "share" / "beatrecall"},
      {"XDG_DATA_HOME set", (dir_ / "xdg").string(), dir_ / "xdg" / "beatrecall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", home.string()}, {"XDG_DATA_HOME", c.xdg_data_home}};
    const std::vector<Rgb> empty_list = run(env);
    ASSERT_TRUE(fs::is_directory(c.folder));
    EXPECT_EQ(mode(c.folder), 0700u);

    HiScoreTable t;
    t.HiScore[0][0] = 987654;
    t.HiLevel[0][0] = 42;
    ASSERT_TRUE(SaveHiScores(t, (c.folder / "hiscore.sav").string()));
    EXPECT_NE(run(env), empty_list) << "the title did not show the list in " << c.folder;
    fs::remove(c.folder / "hiscore.sav");
  }
  EXPECT_FALSE(fs::exists(dir_ / "hiscore.sav"));
}

// The player's own soundfont: --soundfont first, then BEATRECALL_SOUNDFONT,
// used alone; one that is not there is named on stderr and the game plays on
// without sound.
TEST_F(GameEndToEnd, PlayersOwnSoundFontComesFromTheOptionThenTheEnvironment) {
  const std::string option = (dir_ / "option.sf2").string();
  const std::string env = (dir_ / "env.sf3").string();
  struct Case {
    std::vector<std::string> args;
    std::string env_value;  // empty: unset
    std::string named;
  };
  const Case cases[] = {
      {{"--soundfont", option}, env, option},
      {{}, env, env},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    Launch({.args = c.args, .env = {{"BEATRECALL_SOUNDFONT", c.env_value}}});
    ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s)) << "no title";
    Close();
    const int status = WaitExit(2s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Contains(ReadFile(dir_ / "stderr.txt"),
                         "beatrecall: no soundfont file " + c.named + "; playing without sound\n"))
        << ReadFile(dir_ / "stderr.txt");
  }
}

// The count-in of the first listen phase, as SDL's disk driver wrote it.
TEST_F(GameEndToEnd, CountInSoundsItsBellsAndClicksOneStepApart) {
  Launch();
  ASSERT_TRUE(WaitFor([&] { return CursorOn(0); }, 5s));
  Tap("space");
  // Halfway through the opening wipe the gauge shows; then the rest of the
  // wipe and the count-in's two bars.
  ASSERT_TRUE(WaitFor([&] { return Pixel(152, 12) == Rgb{187, 119, 119}; }, 5s)) << "no game";
  std::this_thread::sleep_for(3500ms);
  Close();
  ASSERT_TRUE(WIFEXITED(WaitExit(2s)));

  const std::string raw = ReadFile(dir_ / "audio.raw");
  constexpr int kRate = 48000, kChannels = 2;
  const size_t frames = raw.size() / (sizeof(float) * kChannels);
  ASSERT_GT(frames, static_cast<size_t>(kRate)) << "the disk driver wrote almost nothing";
  std::vector<float> samples(frames * kChannels);
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));

  // Energy of the sample-to-sample change in 5 ms windows: a click or a bell
  // is bright, so it stands out even under a chord still ringing. An onset is
  // a window far above the ones before it.
  constexpr int kWindow = kRate / 200;
  std::vector<double> energy(frames / kWindow);
  for (size_t w = 0; w < energy.size(); ++w) {
    double sum = 0;
    for (size_t i = std::max<size_t>(w * kWindow * kChannels, kChannels);
         i < (w + 1) * kWindow * kChannels; ++i) {
      const double d = static_cast<double>(samples[i]) - samples[i - kChannels];
      sum += d * d;
    }
    energy[w] = sum / (kWindow * kChannels);
  }
  std::vector<double> onsets_ms;
  for (size_t w = 4; w < energy.size(); ++w) {
    double before = 0;
    for (size_t k = w - 4; k < w; ++k) before = std::max(before, energy[k]);
    const bool rises = energy[w] > 1e-9 && energy[w] > 4 * before;
    const double t = 5.0 * static_cast<double>(w);
    if (rises && (onsets_ms.empty() || t - onsets_ms.back() > 100)) onsets_ms.push_back(t);
  }
  // The start-up is silent; the count-in is 8 steps of 12.5 frames of 25 ms
  // or a little more, each step opening with a bell or a click.
  std::string found;
  for (double t : onsets_ms) found += " " + std::to_string(static_cast<int>(t));
  ASSERT_GE(onsets_ms.size(), 8u) << "too few onsets, at ms:" << found;
  int spaced = 0;
  for (size_t i = 1; i < onsets_ms.size(); ++i) {
    const double gap = onsets_ms[i] - onsets_ms[i - 1];
    if (gap > 290 && gap < 360) ++spaced;
  }
  EXPECT_GE(spaced, 7) << "the onsets are not one step apart, at ms:" << found;
}

}  // namespace
}  // namespace br
