// The file-system side of replacing a small file whole: where a name leads
// through its links, a lock that one save at a time holds on a folder, and the
// write through a temporary file that is renamed over the old one.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

namespace br {

// "." for a bare name.
std::string DirectoryOf(const std::string& path);

// The path that the name finally leads to through its symbolic links (the
// path itself when it is no link; the end of a dangling link). False, with
// why, for a loop, or for a link that the kernel's protected-symlinks rule
// would not follow: one in a sticky folder that others can write, owned
// neither by this user nor by the folder's owner. The rule holds here
// whatever the system's own setting, so every save treats such a link alike.
bool FollowLinks(const std::string& path, std::string& target, std::string& why);

// An exclusive advisory lock on a folder, held until destroyed. Saves lock
// the folder rather than the file, since a rename puts another file at the
// name and a lock on the old one would protect nothing.
class FolderLock {
 public:
  enum class State { Held, Busy, Unavailable };

  // Another save holds the lock for the few milliseconds of a write and an
  // fsync; one that holds it longer has stopped, and the game does not wait on it.
  static constexpr std::chrono::seconds kWait{3};

  // Waits a bounded time for a lock that another save holds: Busy when it
  // is still held then. Unavailable when the folder cannot be locked at all
  // (it cannot be opened, or its file system keeps no such locks).
  explicit FolderLock(const std::string& dir);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }
  // Whether dir is the folder held (false unless Held).
  bool Covers(const std::string& dir) const;

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
};

// What stands at a path, for a save: nothing, an ordinary file with its
// status and first bytes, something else, or a file that cannot be read.
struct FileState {
  enum class Kind { Missing, Ordinary, NotOrdinary, Unreadable };
  Kind kind = Kind::Missing;
  struct stat st {};
  std::string bytes;  // Ordinary: up to the limit given
  std::string why;    // Unreadable
};

// Never blocks on a FIFO and never opens a device.
FileState ReadFileState(const std::string& path, size_t limit);

// Temporaries of earlier saves that were killed between naming the
// temporary and renaming it. Only safe while holding the folder's lock.
void RemoveLeftoverTemporaries(const std::string& target);

// Writes bytes to a new file beside target, flushed to disk, and renames it
// over target. With old (the file replaced) the new file takes its
// permission bits, and its owner and group where this user may give them.
// Returns 0 or the errno of the step that failed; a failure leaves target as
// it was and no temporary behind.
int ReplaceFile(const std::string& target, std::string_view bytes, const struct stat* old);

}  // namespace br
