// The folder lock that one save at a time holds, between real processes: a
// second holder waits for the first, a holder that dies frees the lock, and
// one that never lets go is given up on after FolderLock::kWait.
#include "store/file_replace.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "support/temp_dir.h"

namespace br {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Another process that takes the folder's lock, says what it got, and holds
// the lock until it is told to go, or killed.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& dir) {
    int said[2], go[2];
    if (pipe(said) != 0 || pipe(go) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(said[0]);
      close(go[1]);
      const FolderLock lock(dir);
      const char state = lock.state() == FolderLock::State::Held ? 'H' : 'N';
      char byte = 0;
      if (write(said[1], &state, 1) != 1 || read(go[0], &byte, 1) < 0) _exit(1);
      _exit(0);
    }
    close(said[1]);
    close(go[0]);
    go_ = go[1];
    char state = 0;
    held_ = pid_ > 0 && read(said[0], &state, 1) == 1 && state == 'H';
    close(said[0]);
  }
  ~OtherHolder() {
    if (go_ >= 0) close(go_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

  bool Held() const { return held_; }
  // It lets go by ending, as a save does when its game ends.
  void LetGo() {
    close(go_);
    go_ = -1;
  }
  void Kill() { kill(pid_, SIGKILL); }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

std::string Name(FolderLock::State state) {
  switch (state) {
    case FolderLock::State::Held:
      return "held";
    case FolderLock::State::Busy:
      return "busy";
    case FolderLock::State::Unavailable:
      return "unavailable";
  }
  return "?";
}

struct Waited {
  FolderLock::State state;
  milliseconds took;
  Clock::time_point ended;
};

// This process's lock, taken on a thread of its own so that the test can act
// while it waits.
std::future<Waited> TakeLock(const std::string& dir) {
  return std::async(std::launch::async, [dir] {
    const Clock::time_point start = Clock::now();
    const FolderLock lock(dir);
    const Clock::time_point ended = Clock::now();
    return Waited{lock.state(), std::chrono::duration_cast<milliseconds>(ended - start), ended};
  });
}

constexpr milliseconds kHoldFor{300};

TEST(FolderLock, ASecondHolderWaitsUntilTheFirstLetsGoOrDies) {
  for (const bool dies : {false, true}) {
    test::TempDir dir;
    OtherHolder other(dir.Path());
    ASSERT_TRUE(other.Held());
    std::future<Waited> mine = TakeLock(dir.Path());
    // Still waiting while the other holds it.
    EXPECT_TRUE(mine.wait_for(kHoldFor) == std::future_status::timeout)
        << "taken while the other holds it; dies " << dies;
    const Clock::time_point freed = Clock::now();
    if (dies) {
      other.Kill();
    } else {
      other.LetGo();
    }
    ASSERT_EQ(mine.wait_for(FolderLock::kWait), std::future_status::ready) << "dies " << dies;
    const Waited got = mine.get();
    EXPECT_EQ(Name(got.state), "held") << "dies " << dies;
    EXPECT_TRUE(got.ended >= freed) << "taken before the other let go; dies " << dies;
  }
}

TEST(FolderLock, AHolderThatNeverLetsGoIsGivenUpOnAfterTheWait) {
  test::TempDir dir;
  OtherHolder other(dir.Path());
  ASSERT_TRUE(other.Held());
  std::future<Waited> mine = TakeLock(dir.Path());
  // A wait with no end would hang the test: past a generous bound the other
  // is killed, so that the wait ends and the failure is told.
  const bool ended = mine.wait_for(FolderLock::kWait + std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) other.Kill();
  const Waited got = mine.get();
  ASSERT_TRUE(ended) << "the wait did not give up";
  EXPECT_EQ(Name(got.state), "busy");
  EXPECT_GE(got.took, FolderLock::kWait);
  // Freed, the folder can be locked again at once.
  other.LetGo();
}

TEST(FolderLock, OneHolderAtATimeInTurnAndNoneOnAMissingFolder) {
  test::TempDir dir;
  {
    const FolderLock first(dir.Path());
    EXPECT_EQ(Name(first.state()), "held");
  }
  const FolderLock second(dir.Path());
  EXPECT_EQ(Name(second.state()), "held");
  EXPECT_EQ(Name(FolderLock(dir.File("missing")).state()), "unavailable");
}

}  // namespace
}  // namespace br
