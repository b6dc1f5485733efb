#include "store/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace br {

namespace {

// Linux gives up on a path after as many links.
constexpr int kMaxLinks = 40;

constexpr std::chrono::milliseconds kLockRetry{2};

std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Temporaries are named TARGET.tmp-PID or TARGET.tmp-PID-N.
std::string TemporaryPrefix(const std::string& target) { return target + ".tmp-"; }

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return digits(name.substr(0, dash)) && (dash == std::string_view::npos || digits(name.substr(dash + 1)));
}

// The kernel's protected-symlinks rule, for the link at path.
bool IsProtectedLink(const std::string& path, const struct stat& link) {
  struct stat dir {};
  if (stat(DirectoryOf(path).c_str(), &dir) != 0) return false;
  const bool shared_sticky = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return shared_sticky && link.st_uid != geteuid() && link.st_uid != dir.st_uid;
}

// Up to `limit` bytes from the start of the file; false on a read error.
bool ReadPrefix(int fd, size_t limit, std::string& bytes) {
  bytes.resize(limit);
  size_t got = 0;
  while (got < limit) {
    const ssize_t n = read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return true;
}

// 0, or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Makes the rename itself durable. The new list is in place whatever this
// gives, and some file systems refuse fsync on a directory, so it is not a
// failure of the save.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The contents and, for a replaced file, its owner and permission bits;
// then to disk.
int FillTemporary(int fd, std::string_view bytes, const struct stat* old) {
  if (old != nullptr) {
    // Only root may give a file away; a group of our own is still kept.
    if (fchown(fd, old->st_uid, old->st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
      // Neither: the file is this user's, as any new file would be.
    }
    if (fchmod(fd, old->st_mode & 07777) != 0) return errno;
  }
  if (const int err = WriteAll(fd, bytes); err != 0) return err;
  return fsync(fd) == 0 ? 0 : errno;
}

// A name beside target for the temporary: the unnamed file linked in, or,
// with unnamed < 0, a new empty file. Never one that exists already.
int NameTemporary(const std::string& target, int unnamed, std::string& tmp) {
  const std::string base = TemporaryPrefix(target) + std::to_string(getpid());
  const std::string proc_path = "/proc/self/fd/" + std::to_string(unnamed);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    if (unnamed < 0) {
      const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0 || errno != EEXIST) return fd;
      continue;
    }
    // Through /proc any user may link an unnamed file; without /proc only
    // a privileged one.
    if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(unnamed, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH) == 0))
      return unnamed;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The temporary as an unnamed file that gets its name only once it is
// complete, so that a save killed before then leaves nothing behind.
// Returns -1 for "no unnamed files here", else 0 or an errno.
int ReplaceThroughUnnamed(const std::string& target, std::string_view bytes, const struct stat* old) {
  const int fd = open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -1 : errno;
  std::string tmp;
  int err = FillTemporary(fd, bytes, old);
  if (err == 0 && NameTemporary(target, fd, tmp) < 0) {
    close(fd);
    return -1;  // linking is refused here: the named way still works
  }
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0 && !tmp.empty()) unlink(tmp.c_str());
  return err;
}

int ReplaceThroughNamed(const std::string& target, std::string_view bytes, const struct stat* old) {
  std::string tmp;
  const int fd = NameTemporary(target, -1, tmp);
  if (fd < 0) return errno;
  int err = FillTemporary(fd, bytes, old);
  if (close(fd) != 0 && err == 0) err = errno;
  // Fails on its own when a directory stands at the name.
  if (err == 0 && std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) unlink(tmp.c_str());
  return err;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

bool FollowLinks(const std::string& path, std::string& target, std::string& why) {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return true;
    }
    if (links == kMaxLinks) {
      why = std::strerror(ELOOP);
      return false;
    }
    if (IsProtectedLink(at, st)) {
      why = "it is a link owned by another user in a shared sticky folder, which is not followed";
      return false;
    }
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) {
      why = n < 0 ? std::strerror(errno) : "its link target changed while it was read";
      return false;
    }
    to.resize(static_cast<size_t>(n));
    const std::string dir = DirectoryOf(at);
    at = (to.front() == '/' || dir == ".") ? to : dir + "/" + to;
  }
}

FolderLock::FolderLock(const std::string& dir) {
  fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  const auto give_up = std::chrono::steady_clock::now() + kWait;
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      state_ = State::Held;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;
    if (std::chrono::steady_clock::now() >= give_up) {
      state_ = State::Busy;
      return;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
}

bool FolderLock::Covers(const std::string& dir) const {
  struct stat held {}, other {};
  return state_ == State::Held && fstat(fd_, &held) == 0 && stat(dir.c_str(), &other) == 0 &&
         held.st_dev == other.st_dev && held.st_ino == other.st_ino;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

FileState ReadFileState(const std::string& path, size_t limit) {
  FileState s;
  // Looked at before it is opened: a FIFO or a device is never opened.
  if (stat(path.c_str(), &s.st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return s;
    s.kind = FileState::Kind::Unreadable;
    s.why = std::strerror(errno);
    return s;
  }
  if (!S_ISREG(s.st.st_mode)) {
    s.kind = FileState::Kind::NotOrdinary;
    return s;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    s.kind = errno == ENOENT ? FileState::Kind::Missing : FileState::Kind::Unreadable;
    s.why = std::strerror(errno);
    return s;
  }
  if (fstat(fd, &s.st) != 0 || !S_ISREG(s.st.st_mode)) {
    s.kind = FileState::Kind::NotOrdinary;
  } else if (!ReadPrefix(fd, limit, s.bytes)) {
    s.kind = FileState::Kind::Unreadable;
    s.why = std::strerror(errno);
  } else {
    s.kind = FileState::Kind::Ordinary;
  }
  close(fd);
  return s;
}

void RemoveLeftoverTemporaries(const std::string& target) {
  const std::string prefix = BaseName(TemporaryPrefix(target));
  DIR* dir = opendir(DirectoryOf(target).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (IsTemporaryName(entry->d_name, prefix)) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

int ReplaceFile(const std::string& target, std::string_view bytes, const struct stat* old) {
  int err = ReplaceThroughUnnamed(target, bytes, old);
  if (err < 0) err = ReplaceThroughNamed(target, bytes, old);
  if (err == 0) SyncDirectory(DirectoryOf(target));
  return err;
}

}  // namespace br
