// The best list on disk. A load reads a bounded prefix of the file and never
// fails the game; a save reads the file again under a lock and puts a whole
// new file in its place, so that no failure, no kill and no second game can
// leave a damaged list or lose a place.
#include "store/hiscore_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/line_text.h"
#include "store/file_replace.h"
#include "store/hiscore_text.h"
#include "store/locked_target.h"

namespace br {

namespace {

// How a message names the file: through a link, the file it leads to as well.
std::string Naming(const std::string& path, const std::string& target) {
  return target == path ? path : path + " (a link to " + target + ")";
}

bool Refuse(const std::string& path, const std::string& why, const char* outcome) {
  std::fprintf(stderr, "beatrecall: could not save the best list to %s: %s; %s\n",
               LineText(path).c_str(), LineText(why).c_str(), outcome);
  return false;
}

constexpr const char* kLeftAlone = "the file is left alone";
constexpr const char* kOldKept = "the old list is kept";

}  // namespace

// A damaged list reads as zeros, and the next save writes zeros over it:
// the player hears of it at the title, not after.
void SayWhatDoesNotDecode(const std::string& path, std::string_view bytes) {
  const size_t decoded = DecodedFieldCount(bytes);
  if (decoded == 0) {
    std::fprintf(stderr,
                 "beatrecall: %s is not a best list (none of its %zu fields can be read); the next "
                 "save replaces it\n",
                 LineText(path).c_str(), kHiScoreFieldCount);
  } else if (decoded < kHiScoreFieldCount) {
    std::fprintf(stderr, "beatrecall: %s: %zu of its %zu fields cannot be read and count as 0\n",
                 LineText(path).c_str(), kHiScoreFieldCount - decoded, kHiScoreFieldCount);
  }
}

HiScoreFileRead ReadHiScoreFileAt(const std::string& path) {
  HiScoreFileRead r;
  std::string target, why;
  if (!FollowLinks(path, target, why)) {
    r.status = HiScoreFileRead::Status::Unreadable;
    r.reason = path + ": " + why;
    return r;
  }
  // The path itself is opened, so the kernel follows the links (also those
  // of /proc) as it always would.
  FileState s = ReadFileState(path, kHiScoreReadLimit);
  switch (s.kind) {
    case FileState::Kind::Missing:
    case FileState::Kind::NotOrdinary:
      break;
    case FileState::Kind::Ordinary:
      r.status = HiScoreFileRead::Status::Read;
      r.bytes = std::move(s.bytes);
      SayWhatDoesNotDecode(path, r.bytes);
      break;
    case FileState::Kind::Unreadable:
      r.status = HiScoreFileRead::Status::Unreadable;
      r.reason = Naming(path, target) + ": " + s.why;
      break;
  }
  return r;
}

bool SaveHiScoreFileAt(const std::string& path, const HiScoreComposer& compose) {
  // Without a lock (a folder this user may not list, a file system without
  // locks) the save still works, as saves always did, and only a second game
  // saving in the same moment could overwrite its place.
  const LockedTarget locked = LockTarget(path);
  const std::string& target = locked.target;
  switch (locked.outcome) {
    case LockedTarget::Outcome::Held:
    case LockedTarget::Outcome::Unlocked:
      break;
    case LockedTarget::Outcome::Busy:
      return Refuse(Naming(path, target), "another game has been saving there for seconds",
                    kOldKept);
    case LockedTarget::Outcome::BadLink:
    case LockedTarget::Outcome::KeptMoving:
      return Refuse(path, locked.why, kLeftAlone);
  }
  const std::string name = Naming(path, target);

  FileState s = ReadFileState(target, kHiScoreReadLimit);
  HiScoreFileRead current;
  switch (s.kind) {
    case FileState::Kind::Missing:
      break;
    case FileState::Kind::NotOrdinary:
      return Refuse(name, "it is not an ordinary file", kLeftAlone);
    case FileState::Kind::Unreadable:
      return Refuse(name, "it cannot be read (" + s.why + ")", kLeftAlone);
    case FileState::Kind::Ordinary:
      // The rename would replace even a file that this user may not write;
      // the save goes no further than writing in place would have.
      if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Refuse(name, std::string("it may not be written (") + std::strerror(errno) + ")",
                      kLeftAlone);
      current.status = HiScoreFileRead::Status::Read;
      current.bytes = std::move(s.bytes);
      break;
  }
  const std::string text = compose(current);

  if (locked.outcome == LockedTarget::Outcome::Held) RemoveLeftoverTemporaries(target);
  const int err =
      ReplaceFile(target, text, s.kind == FileState::Kind::Ordinary ? &s.st : nullptr);
  if (err != 0) return Refuse(name, std::strerror(err), kOldKept);
  return true;
}

bool SaveHiScores(const HiScoreTable& g, const std::string& path) {
  return SaveHiScoreFileAt(path, [&g](const HiScoreFileRead&) { return HiScoreText(g); });
}

void LoadHiScores(HiScoreTable& g, const std::string& path) {
  const HiScoreFileRead r = ReadHiScoreFileAt(path);
  if (r.status == HiScoreFileRead::Status::Read) LoadHiScoresFromBytes(g, r.bytes);
}

bool HiScoreFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace br
