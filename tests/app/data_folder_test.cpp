// Where the best list lives for each data-folder option, and the folder made
// for it: XDG_DATA_HOME set and unset, folders that exist or are in the way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/data_folder.h"

namespace br {
namespace {

namespace fs = std::filesystem;

// The function gets both variables as arguments, so this table needs no change to the environment.
// An absolute XDG value wins even without a home; an unset, empty or relative one falls back to
// the home folder. A trailing slash on the XDG value stays and gives a double one, while the home
// "/" gives just one.
TEST(UserDataFolderTest, FollowsTheXdgRules) {
  struct Case {
    // Null stands for an unset variable, which is a different case from an empty one.
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/beatrecall"},
      {"/x/data/", "/home/p", "/x/data//beatrecall"},
      {nullptr, "/home/p", "/home/p/.local/share/beatrecall"},
      {"", "/home/p", "/home/p/.local/share/beatrecall"},
      {"relative/data", "/home/p", "/home/p/.local/share/beatrecall"},  // ignored, as XDG says
      {nullptr, "/", "/.local/share/beatrecall"},
      {"/x/data", nullptr, "/x/data/beatrecall"},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so unset values get a word of their
    // own.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(UserDataFolder(c.xdg, c.home), c.expected);
  }
}

// The mask drops the file type and keeps the permission bits: a folder's 040700 becomes 0700. A
// path that cannot be examined gives 0, which matches none of the modes expected here.
mode_t ModeOf(const fs::path& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Gives each test an empty folder of its own and puts XDG_DATA_HOME and HOME back afterwards,
// since the tests change them for the whole process.
class HiScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("br_data_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, because the tests depend on which
    // folders do not exist yet.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Keep("XDG_DATA_HOME");
    Keep("HOME");
  }
  void TearDown() override {
    for (auto& [name, value] : kept_) {
      // A variable that was unset has to be removed again; setting it to "" would leave it present
      // but empty.
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(dir_);
  }
  void Keep(const char* name) {
    const char* v = std::getenv(name);
    // The text is copied, as a later setenv may invalidate the pointer getenv gave.
    kept_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_F(HiScoreFileTest, EachPlaceAndTheFolderMadeForIt) {
  // With default options the list is a bare relative name, so it belongs to the working folder.
  Options current;
  EXPECT_EQ(PrepareHiScoreFile(current).path, "hiscore.sav");
  EXPECT_EQ(PrepareHiScoreFile(current).problem, "");

  Options user;
  user.data_folder = DataFolder::UserData;
  struct Case {
    const char* name;
    std::optional<fs::path> xdg;
    fs::path folder;  // where the list must go
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", dir_ / "xdg" / "data", dir_ / "xdg" / "data" / "beatrecall"},
      {"XDG_DATA_HOME unset", std::nullopt, dir_ / "home" / ".local" / "share" / "beatrecall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // HOME is set in both cases, so the first one also shows that XDG_DATA_HOME takes precedence
    // over it.
    setenv("HOME", (dir_ / "home").c_str(), 1);
    if (c.xdg) {
      setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    const HiScoreFilePlace place = PrepareHiScoreFile(user);
    EXPECT_EQ(place.problem, "");
    EXPECT_EQ(place.path, (c.folder / "hiscore.sav").string());
    EXPECT_TRUE(fs::is_directory(c.folder));
    // Every folder it made is the owner's alone, the base folders too.
    for (fs::path p = c.folder; p != dir_; p = p.parent_path()) EXPECT_EQ(ModeOf(p), 0700u) << p;
  }

  Options named;
  named.data_folder = DataFolder::Named;
  // The name ends in a slash on purpose: the path expected below has a single one before
  // hiscore.sav.
  named.data_dir = (dir_ / "mine" / "scores/").string();
  const HiScoreFilePlace place = PrepareHiScoreFile(named);
  EXPECT_EQ(place.problem, "");
  EXPECT_EQ(place.path, (dir_ / "mine" / "scores" / "hiscore.sav").string());
  EXPECT_EQ(ModeOf(dir_ / "mine" / "scores"), 0700u);
}

TEST_F(HiScoreFileTest, ExistingFolderKeepsItsModeAndAFileInTheWayIsReported) {
  fs::create_directory(dir_ / "shared");
  // chmod sets the mode exactly, whatever the umask did at creation. 0755 differs from the 0700 of
  // folders made new, so a mode changed by mistake would show.
  chmod((dir_ / "shared").c_str(), 0755);
  std::ofstream(dir_ / "file") << "x";
  Options o;
  o.data_folder = DataFolder::Named;
  o.data_dir = (dir_ / "shared").string();
  EXPECT_EQ(PrepareHiScoreFile(o).problem, "");
  EXPECT_EQ(ModeOf(dir_ / "shared"), 0755u);

  // The first path is itself a file; the second would need a folder inside that file.
  for (const fs::path& bad : {dir_ / "file", dir_ / "file" / "below"}) {
    SCOPED_TRACE(bad);
    o.data_dir = bad.string();
    const HiScoreFilePlace place = PrepareHiScoreFile(o);
    EXPECT_EQ(place.path, (bad / "hiscore.sav").string()) << "the list must not move elsewhere";
    EXPECT_NE(place.problem.find("cannot make the best list's folder " + bad.string()),
              std::string::npos)
        << place.problem;
  }
}

// Root makes folders anywhere, so a folder the player may not write is tried
// as an unprivileged user.
TEST_F(HiScoreFileTest, FolderThePlayerMayNotMakeIsReported) {
  fs::create_directory(dir_ / "locked");
  // The unprivileged user must be able to pass through this folder to reach the locked one.
  chmod(dir_.c_str(), 0755);
  chmod((dir_ / "locked").c_str(), 0555);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first, because after setuid the process may no longer change it. Status 3
    // tells a failed switch from a failed check, which is 1.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    Options o;
    o.data_folder = DataFolder::Named;
    o.data_dir = (dir_ / "locked" / "scores").string();
    const HiScoreFilePlace place = PrepareHiScoreFile(o);
    // _exit leaves without the parent's cleanup or its buffered output being run twice. A failed
    // EXPECT in the child would not reach the parent, so the result travels as the exit status.
    _exit(place.problem.find("Permission denied") != std::string::npos &&
                  !fs::exists(dir_ / "locked" / "scores")
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Done before the assertions, since a failing ASSERT leaves the test at once and TearDown still
  // has to clear the folder.
  chmod((dir_ / "locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace br
