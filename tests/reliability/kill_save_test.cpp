// The saver is killed with SIGKILL at random moments of its save loop; every
// time, "hiscore.sav" must hold exactly one of the two tables it writes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "saver_tables.h"
#include "store/hiscore_file.h"
#include "store/hiscore_text.h"
#include "support/temp_dir.h"

extern char** environ;

namespace br::reliability {
using test::TempDir;
using test::ReadBytes;
namespace {

constexpr int kKills = 300;
// Several saves long, whatever a save costs on this disk.
constexpr int kLongestDelayUs = 20000;

// Starts the saver in dir; returns its pid once the first save is in place,
// or -1.
pid_t StartSaver(const std::string& dir) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::string program = BR_SAVER_BINARY;
  char* argv[] = {program.data(), const_cast<char*>(dir.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char ready = 0;
  const bool ok = rc == 0 && read(fds[0], &ready, 1) == 1;
  close(fds[0]);
  if (!ok && rc == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return ok ? pid : -1;
}

TEST(KillWhileSaving, FileAlwaysHoldsOneWholeTable) {
  TempDir dir;
  const std::string written[2] = {HiScoreText(SaverTable(0)), HiScoreText(SaverTable(1))};
  ASSERT_NE(written[0].size(), written[1].size());

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("delay seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, kLongestDelayUs);

  int seen[2] = {0, 0};
  for (int run = 0; run < kKills; ++run) {
    const pid_t pid = StartSaver(dir.Path());
    ASSERT_GT(pid, 0) << "the saver did not start or failed its first save";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Still saving when the signal came, not stopped by a failed save.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << run;

    const std::string bytes = ReadBytes(dir.File(kHiScoreFileName));
    const int which = bytes == written[0] ? 0 : bytes == written[1] ? 1 : -1;
    ASSERT_NE(which, -1) << "run " << run << ": hiscore.sav holds neither table:\n" << bytes;
    ++seen[which];

    // And the game reads it back as that table.
    GameState loaded;
    LoadHiScores(loaded, dir.File(kHiScoreFileName));
    const GameState expected = SaverTable(which);
    for (int m = 0; m < 3; ++m)
      for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(loaded.HiScore[m][r], expected.HiScore[m][r]) << "run " << run;
        ASSERT_EQ(loaded.HiLevel[m][r], expected.HiLevel[m][r]) << "run " << run;
      }
  }
  // Kills landed all over the loop, not always before the second save.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);

  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().filename() != kHiScoreFileName) ++leftovers;
  RecordProperty("kills", kKills);
  RecordProperty("first_table", seen[0]);
  RecordProperty("second_table", seen[1]);
  RecordProperty("temporary_files_left", leftovers);
  std::printf("%d kills: %d left the first table, %d the second; %d temporary files left\n", kKills,
              seen[0], seen[1], leftovers);
}

}  // namespace
}  // namespace br::reliability
