// The best list on disk. A save goes through a temporary file that is renamed
// over the old one, so that no failure can leave a damaged or empty list; a
// load reads a bounded prefix of the file and never fails the game.
#include "store/hiscore_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "store/hiscore_text.h"

namespace br {

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// A new file beside the target, never one that exists already: a stale
// temporary of an earlier run with the same process id is left alone.
int CreateTemporary(const std::string& path, std::string& tmp_path) {
  const std::string base = path + ".tmp-" + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp_path = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    const int fd = open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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

}  // namespace

bool SaveScoreFileAt(const std::string& path, const ScoreComposer& compose) {
  const std::string text = compose(ScoreFileRead{});
  std::string tmp_path;
  int err = 0;
  const int fd = CreateTemporary(path, tmp_path);
  if (fd < 0) {
    err = errno;
    tmp_path.clear();
  } else {
    err = WriteAll(fd, text);
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    // Fails on its own when a directory stands at the path.
    if (err == 0 && std::rename(tmp_path.c_str(), path.c_str()) != 0) err = errno;
  }
  if (err != 0) {
    if (!tmp_path.empty()) unlink(tmp_path.c_str());
    std::fprintf(stderr, "beatrecall: could not save the best list to %s: %s; the old list is kept\n",
                 path.c_str(), std::strerror(err));
    return false;
  }
  SyncDirectory(DirectoryOf(path));
  return true;
}

bool SaveHiScores(const GameState& g, const std::string& path) {
  return SaveScoreFileAt(path, [&g](const ScoreFileRead&) { return HiScoreText(g); });
}

ScoreFileRead ReadScoreFileAt(const std::string& path) {
  ScoreFileRead read;
  if (!HiScoreFileExists(path)) return read;
  // Non-blocking so that a FIFO put there since cannot hang the title
  // screen; only an ordinary file is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    read.status = ScoreFileRead::Status::Unreadable;
    read.reason = std::strerror(errno);
    return read;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return read;
  }
  if (ReadPrefix(fd, kHiScoreReadLimit, read.bytes)) {
    read.status = ScoreFileRead::Status::Read;
  } else {
    read.status = ScoreFileRead::Status::Unreadable;
    read.reason = std::strerror(errno);
    read.bytes.clear();
  }
  close(fd);
  return read;
}

void LoadHiScores(GameState& g, const std::string& path) {
  // A file that cannot be read leaves the table as it is.
  const ScoreFileRead read = ReadScoreFileAt(path);
  if (read.status == ScoreFileRead::Status::Read) LoadHiScoresFromBytes(g, read.bytes);
}

bool HiScoreFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace br
