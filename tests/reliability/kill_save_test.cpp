// The saver is killed with SIGKILL at random moments of its save loop; every
// time, "hiscore.sav" must hold exactly one of the two tables it writes, and
// one more save leaves no other file. Two games saving at once in one folder
// never lose each other's places.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
    HiScoreTable loaded;
    LoadHiScores(loaded, dir.File(kHiScoreFileName));
    const HiScoreTable expected = SaverTable(which);
    for (int m = 0; m < 3; ++m)
      for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(loaded.HiScore[m][r], expected.HiScore[m][r]) << "run " << run;
        ASSERT_EQ(loaded.HiLevel[m][r], expected.HiLevel[m][r]) << "run " << run;
      }
  }
  // Kills landed all over the loop, not always before the second save.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);

  auto others = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename() != kHiScoreFileName) ++n;
    return n;
  };
  const int leftovers = others();
  RecordProperty("kills", kKills);
  RecordProperty("first_table", seen[0]);
  RecordProperty("second_table", seen[1]);
  RecordProperty("temporary_files_left", leftovers);
  std::printf("%d kills: %d left the first table, %d the second; %d temporary files left\n", kKills,
              seen[0], seen[1], leftovers);

  // Whatever the kills left, the next save takes it away.
  ASSERT_TRUE(SaveHiScores(SaverTable(0), dir.File(kHiScoreFileName)));
  EXPECT_EQ(others(), 0) << "a temporary outlived the next save";
}

#ifdef BR_RANKER_BINARY
constexpr int kRounds = 5;
constexpr int kSavesEach = 150;

// Starts a ranker that waits for a byte on go_fd, its lines going to out.
pid_t StartRanker(const std::string& dir, int mode, int go_fd, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, go_fd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = BR_RANKER_BINARY, mode_arg = std::to_string(mode),
              saves_arg = std::to_string(kSavesEach);
  char* argv[] = {program.data(), const_cast<char*>(dir.c_str()), mode_arg.data(), saves_arg.data(),
                  nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Each ranker ranks the results 1, 2, 3, ... of its own mode, one a save,
// into what the file holds. Saves that take turns form one chain, each
// reading the list the one before wrote; two that overlap would read the
// same list, and the later write would drop the other's place.
TEST(TwoGamesSaving, EverySaveBuildsOnTheOneBefore) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir, logs;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t a = StartRanker(dir.Path(), 0, go[0], logs.File("a"));
    const pid_t b = StartRanker(dir.Path(), 1, go[0], logs.File("b"));
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    for (pid_t pid : {a, b}) {
      ASSERT_GT(pid, 0);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }

    std::map<std::string, std::string> next;  // list read -> list written
    for (const char* log : {"a", "b"}) {
      std::ifstream in(logs.File(log));
      for (std::string read, wrote; in >> read >> wrote;)
        ASSERT_TRUE(next.emplace(read, wrote).second) << "two saves read the same list:\n" << read;
    }
    ASSERT_EQ(next.size(), 2u * kSavesEach);
    std::string at = "-";
    for (int k = 0; k < 2 * kSavesEach; ++k) {
      ASSERT_TRUE(next.count(at)) << "the chain breaks after " << k << " saves";
      at = next[at];
    }

    HiScoreTable final_list;
    LoadHiScores(final_list, dir.File(kHiScoreFileName));
    for (int m = 0; m < 2; ++m)
      for (int r = 0; r < 3; ++r) EXPECT_EQ(final_list.HiScore[m][r], kSavesEach - r) << m << r;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.exists();
    EXPECT_EQ(files, 1) << "a save left a file behind";
  }
}
#endif

}  // namespace
}  // namespace br::reliability
