// What the title's read and the game-over save do with each thing that can
// stand at "hiscore.sav": files of several modes and owners, links, a
// directory, a FIFO. File modes do not stop root, so the player is a child
// process that gives up root (uid 65534) while the root parent sets the
// files up, other users' files included. Run by an ordinary user, the player
// is that user and the rows that need another owner are skipped.
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/hiscore_file.h"
#include "store/hiscore_text.h"

namespace br {
namespace {

namespace fs = std::filesystem;
using Status = HiScoreFileRead::Status;

constexpr uid_t kPlayerWhenRoot = 65534;
constexpr uid_t kOtherUser = 65533;

HiScoreTable TableWith(int32_t first_score) {
  HiScoreTable t;
  t.HiScore[0][0] = first_score;
  t.HiLevel[0][0] = 3;
  return t;
}
const std::string kOldText = HiScoreText(TableWith(4800));
const std::string kNewText = HiScoreText(TableWith(9600));

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Who plays and who else owns things, and the calls that make the files.
struct Users {
  uid_t player;
  gid_t player_group;
  bool root;

  void Own(const fs::path& p, uid_t uid) const {
    if (root && lchown(p.c_str(), uid, uid == player ? player_group : uid) != 0) std::abort();
  }
  void File(const fs::path& p, mode_t mode, uid_t owner) const {
    std::ofstream(p, std::ios::binary) << kOldText;
    Own(p, owner);
    if (chmod(p.c_str(), mode) != 0) std::abort();
  }
  void Link(const fs::path& p, const fs::path& to, uid_t owner) const {
    fs::create_symlink(to, p);
    Own(p, owner);
  }
  // A folder the player may write, or a shared sticky one owned by root.
  fs::path Folder(const fs::path& p, bool shared_sticky = false) const {
    fs::create_directory(p);
    Own(p, shared_sticky ? 0 : player);
    if (chmod(p.c_str(), shared_sticky ? 01777 : 0755) != 0) std::abort();
    return p;
  }
};

enum class After { OldList, NewList, NoList };
enum class Kind { File, Link, Directory, Fifo };

struct Row {
  const char* state;
  bool other_owner;  // needs a second user: root only
  // Makes the row in its folder, "hiscore.sav" being dir / "hiscore.sav";
  // gives the file the name leads to.
  std::function<fs::path(const Users&, const fs::path& dir)> make;
  Status read;
  bool saved;
  Kind kind_after;  // what stands at the name afterwards
  After list_after;
  mode_t mode_after;  // of the file the name leads to
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"no file", false, [](const Users&, const fs::path& d) { return d / "hiscore.sav"; },
       Status::Missing, true, Kind::File, After::NewList, 0644},
      {"own file 0640", false,
       [](const Users& u, const fs::path& d) {
         u.File(d / "hiscore.sav", 0640, u.player);
         return d / "hiscore.sav";
       },
       Status::Read, true, Kind::File, After::NewList, 0640},
      {"own file 0000 (unreadable)", false,
       [](const Users& u, const fs::path& d) {
         u.File(d / "hiscore.sav", 0, u.player);
         return d / "hiscore.sav";
       },
       Status::Unreadable, false, Kind::File, After::OldList, 0},
      {"own file 0444 (read-only)", false,
       [](const Users& u, const fs::path& d) {
         u.File(d / "hiscore.sav", 0444, u.player);
         return d / "hiscore.sav";
       },
       Status::Read, false, Kind::File, After::OldList, 0444},
      {"another user's file 0600", true,
       [](const Users& u, const fs::path& d) {
         u.File(d / "hiscore.sav", 0600, kOtherUser);
         return d / "hiscore.sav";
       },
       Status::Unreadable, false, Kind::File, After::OldList, 0600},
      {"another user's file 0644", true,
       [](const Users& u, const fs::path& d) {
         u.File(d / "hiscore.sav", 0644, kOtherUser);
         return d / "hiscore.sav";
       },
       Status::Read, false, Kind::File, After::OldList, 0644},
      {"another user's file 0666", true,
       [](const Users& u, const fs::path& d) {
         u.File(d / "hiscore.sav", 0666, kOtherUser);
         return d / "hiscore.sav";
       },
       Status::Read, true, Kind::File, After::NewList, 0666},
      {"link to own file 0640 elsewhere", false,
       [](const Users& u, const fs::path& d) {
         const fs::path target = u.Folder(d / "elsewhere") / "list.sav";
         u.File(target, 0640, u.player);
         u.Link(d / "hiscore.sav", "elsewhere/list.sav", u.player);
         return target;
       },
       Status::Read, true, Kind::Link, After::NewList, 0640},
      {"dangling link", false,
       [](const Users& u, const fs::path& d) {
         u.Folder(d / "elsewhere");
         u.Link(d / "hiscore.sav", d / "elsewhere" / "list.sav", u.player);
         return d / "elsewhere" / "list.sav";
       },
       Status::Missing, true, Kind::Link, After::NewList, 0644},
      {"link loop", false,
       [](const Users& u, const fs::path& d) {
         u.Link(d / "hiscore.sav", "hiscore.sav", u.player);
         return d / "hiscore.sav";
       },
       Status::Unreadable, false, Kind::Link, After::NoList, 0},
      // The row's own folder is the shared sticky one, owned by root.
      {"another user's link in a sticky folder", true,
       [](const Users& u, const fs::path& d) {
         const fs::path target = u.Folder(d / "elsewhere") / "list.sav";
         u.File(target, 0644, u.player);
         u.Link(d / "hiscore.sav", target, kOtherUser);
         return target;
       },
       Status::Unreadable, false, Kind::Link, After::OldList, 0644},
      {"own link in a sticky folder", false,
       [](const Users& u, const fs::path& d) {
         const fs::path target = u.Folder(d / "elsewhere") / "list.sav";
         u.File(target, 0644, u.player);
         u.Link(d / "hiscore.sav", target, u.player);
         return target;
       },
       Status::Read, true, Kind::Link, After::NewList, 0644},
      {"directory", false,
       [](const Users& u, const fs::path& d) { return u.Folder(d / "hiscore.sav"); },
       Status::Missing, false, Kind::Directory, After::NoList, 0},
      {"FIFO", false,
       [](const Users& u, const fs::path& d) {
         if (mkfifo((d / "hiscore.sav").c_str(), 0644) != 0) std::abort();
         u.Own(d / "hiscore.sav", u.player);
         return d / "hiscore.sav";
       },
       Status::Missing, false, Kind::Fifo, After::NoList, 0},
  };
  return rows;
}

// The sticky rows live in a shared sticky folder of their own.
bool InStickyFolder(const Row& row) { return std::string(row.state).find("sticky") != std::string::npos; }

struct Seen {
  int read = -1;
  bool reason_names_file = false;
  int saved = -1;
  int stderr_lines = -1;
  int composer_saw = -1;  // the status the composer was given, -1 not called
};

const char* StatusName(int s) {
  switch (s) {
    case 0: return "missing";
    case 1: return "read";
    case 2: return "unreadable";
    default: return "-";
  }
}

// In the player's process: the title's read and the save of each row.
void PlayRows(const std::vector<fs::path>& names, int out) {
  umask(022);
  alarm(20);  // a blocking open of the FIFO would end it here
  const int capture = memfd_create("stderr", 0);
  const int saved_stderr = dup(2);
  for (const fs::path& name : names) {
    Seen s;
    const HiScoreFileRead r = ReadHiScoreFileAt(name.string());
    s.read = static_cast<int>(r.status);
    s.reason_names_file = r.reason.find(name.string()) != std::string::npos;
    if (ftruncate(capture, 0) != 0 || lseek(capture, 0, SEEK_SET) != 0) _exit(3);
    dup2(capture, 2);
    s.saved = SaveHiScoreFileAt(name.string(), [&](const HiScoreFileRead& current) {
      s.composer_saw = static_cast<int>(current.status);
      return kNewText;
    });
    std::fflush(stderr);
    dup2(saved_stderr, 2);
    std::string err(4096, '\0');
    const ssize_t n = pread(capture, err.data(), err.size(), 0);
    err.resize(n > 0 ? static_cast<size_t>(n) : 0);
    s.stderr_lines = static_cast<int>(std::count(err.begin(), err.end(), '\n'));
    if (write(out, &s, sizeof s) != sizeof s) _exit(3);
  }
}

std::string ModeText(mode_t m) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(m & 07777));
  return text;
}

TEST(FileStates, TitleReadSaveAndWhatIsLeft) {
  const bool root = geteuid() == 0;
  const Users users{root ? kPlayerWhenRoot : geteuid(), root ? kPlayerWhenRoot : getegid(), root};

  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/br-states-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path top = pattern;
  ASSERT_EQ(chmod(top.c_str(), 0755), 0);

  std::vector<const Row*> rows;
  std::vector<fs::path> names, lists;
  for (const Row& row : Rows()) {
    if (row.other_owner && !root) {
      std::printf("skipped \"%s\": it needs files of another user; run as root\n", row.state);
      continue;
    }
    const fs::path dir = users.Folder(top / ("row" + std::to_string(rows.size())), InStickyFolder(row));
    rows.push_back(&row);
    lists.push_back(row.make(users, dir));
    names.push_back(dir / "hiscore.sav");
  }
  std::vector<fs::path> link_targets;
  for (const fs::path& name : names)
    link_targets.push_back(fs::is_symlink(name) ? fs::read_symlink(name) : fs::path());

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (root && (setgroups(0, nullptr) != 0 || setgid(users.player_group) != 0 || setuid(users.player) != 0))
      _exit(2);
    PlayRows(names, fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::vector<Seen> seen(rows.size());
  size_t got = 0;
  while (got < rows.size() && read(fds[0], &seen[got], sizeof(Seen)) == sizeof(Seen)) ++got;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player's process failed: " << status;
  ASSERT_EQ(got, rows.size());

  std::printf("%-40s %-10s %-6s %-10s %-9s %-5s\n", "state", "title", "save", "at name", "list", "mode");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = *rows[i];
    const Seen& s = seen[i];
    SCOPED_TRACE(row.state);
    struct stat at {};
    ASSERT_EQ(lstat(names[i].c_str(), &at), 0);
    const Kind kind = S_ISLNK(at.st_mode)   ? Kind::Link
                      : S_ISDIR(at.st_mode) ? Kind::Directory
                      : S_ISFIFO(at.st_mode) ? Kind::Fifo
                                             : Kind::File;
    struct stat list {};
    const bool has_list = lstat(lists[i].c_str(), &list) == 0 && S_ISREG(list.st_mode);
    // Root reads any file; an ordinary user lends itself read permission.
    if (has_list && !root) chmod(lists[i].c_str(), list.st_mode | S_IRUSR);
    const std::string bytes = has_list ? ReadBytes(lists[i]) : "";
    if (has_list && !root) chmod(lists[i].c_str(), list.st_mode & 07777);
    const After after = !has_list ? After::NoList : bytes == kNewText ? After::NewList : After::OldList;

    EXPECT_EQ(s.read, static_cast<int>(row.read)) << "title read: " << StatusName(s.read);
    if (row.read == Status::Unreadable) {
      EXPECT_TRUE(s.reason_names_file);
    }
    EXPECT_EQ(s.saved, row.saved ? 1 : 0);
    EXPECT_EQ(s.stderr_lines, row.saved ? 0 : 1) << "a refused save says so in one line";
    // The save composes from what it read itself, the same as the title read.
    EXPECT_EQ(s.composer_saw, row.saved ? static_cast<int>(row.read) : -1);
    EXPECT_EQ(kind, row.kind_after);
    if (has_list && after != After::NewList) {
      EXPECT_EQ(bytes, kOldText) << "a list was damaged";
    }
    EXPECT_EQ(static_cast<int>(after), static_cast<int>(row.list_after));
    if (has_list) {
      EXPECT_EQ(list.st_mode & 07777, row.mode_after) << ModeText(list.st_mode);
    }
    if (kind == Kind::Link) {
      EXPECT_EQ(fs::read_symlink(names[i]), link_targets[i]) << "the link changed";
    }
    // No temporary is left, beside the name or beside the file it leads to.
    for (const fs::path& dir : {names[i].parent_path(), lists[i].parent_path()})
      for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

    const char* kinds[] = {"file", "link", "directory", "FIFO"};
    const char* lists_after[] = {"old", "new", "-"};
    std::printf("%-40s %-10s %-6s %-10s %-9s %-5s\n", row.state, StatusName(s.read), s.saved ? "saved" : "refused",
                kinds[static_cast<int>(kind)], lists_after[static_cast<int>(after)],
                has_list ? ModeText(list.st_mode).c_str() : "-");
  }

  std::error_code ec;
  fs::remove_all(top, ec);
}

}  // namespace
}  // namespace br
