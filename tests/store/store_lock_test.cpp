// A save that waits for its folder's lock writes where the links lead once it
// holds the lock: another process holds the lock while it re-points them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "store/hiscore_file.h"
#include "support/temp_dir.h"

namespace br {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// In a child: locks `folder` as a save does, says so through the pipe, lets
// the parent start its save, then makes `name` a link to `to` (or, with `to`
// empty, a plain file "swapped") in one rename, and lets the lock go.
pid_t HoldLockAndSwap(const fs::path& folder, const fs::path& name, const std::string& to,
                      int ready) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready, "x", 1) != 1) _exit(1);
  usleep(300 * 1000);
  const std::string fresh = name.string() + ".new";
  if (to.empty()) {
    const int file = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || write(file, "swapped", 7) != 7 || close(file) != 0) _exit(1);
  } else if (symlink(to.c_str(), fresh.c_str()) != 0) {
    _exit(1);
  }
  _exit(rename(fresh.c_str(), name.c_str()) == 0 ? 0 : 1);
}

TEST(SaveUnderHeldLock, WritesWhereTheLinksLeadOnceTheLockIsHeld) {
  struct Case {
    const char* what;
    const char* link_before;  // where hiscore.sav leads first; empty: a plain file
    const char* locked;       // the folder the other process holds
    const char* link_after;   // empty: a plain file "swapped"
    const char* written;      // the file that must get the new list
    const char* untouched;    // and one that must keep what it had
  } cases[] = {
      {"a plain file becomes a link", "", ".", "o.sav", "o.sav", "hiscore.sav.old"},
      {"a link is re-pointed into another folder", "a/x.sav", "a", "b/y.sav", "b/y.sav",
       "a/x.sav"},
      {"a link becomes a plain file", "o.sav", ".", "", "hiscore.sav", "o.sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir root;
    const fs::path dir = fs::path(root.Path()) / "game";
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    for (const char* f : {"o.sav", "a/x.sav", "b/y.sav", "hiscore.sav.old"}) Write(dir / f, "old");
    const fs::path name = dir / "hiscore.sav";
    if (*c.link_before == 0) {
      Write(name, "old");
    } else {
      fs::create_symlink(c.link_before, name);
    }

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = HoldLockAndSwap(dir / c.locked, name, c.link_after, pipe_fds[1]);
    ASSERT_GT(child, 0);
    char byte = 0;
    ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    std::string handed;
    const bool saved = SaveHiScoreFileAt(name.string(), [&](const HiScoreFileRead& current) {
      handed = current.bytes;
      return std::string("new");
    });
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(saved);
    EXPECT_EQ(handed, *c.link_after == 0 ? "swapped" : "old") << "the file read is the one written";
    EXPECT_EQ(ReadBytes(dir / c.written), "new");
    EXPECT_EQ(ReadBytes(dir / c.untouched), "old");
    EXPECT_EQ(fs::is_symlink(name), *c.link_after != 0) << "the link itself stays as it was made";
  }
}

}  // namespace
}  // namespace br
