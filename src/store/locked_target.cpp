#include "store/locked_target.h"

namespace br {
namespace {

// A link that another program re-points faster than this is not a best list
// anyone plays from.
constexpr int kFolderChanges = 4;

}  // namespace

LockedTarget LockTarget(const std::string& path) {
  LockedTarget t;
  for (int attempt = 0; attempt <= kFolderChanges; ++attempt) {
    t.lock.reset();
    std::string before;
    if (!FollowLinks(path, before, t.why)) return t;
    t.lock = std::make_unique<FolderLock>(DirectoryOf(before));
    if (t.lock->state() == FolderLock::State::Busy) {
      t.target = before;
      t.outcome = LockedTarget::Outcome::Busy;
      return t;
    }
    // What the links say now, while no other save can change the folder.
    if (!FollowLinks(path, t.target, t.why)) return t;
    if (t.lock->state() == FolderLock::State::Unavailable) {
      t.outcome = LockedTarget::Outcome::Unlocked;
      return t;
    }
    if (t.lock->Covers(DirectoryOf(t.target))) {
      t.outcome = LockedTarget::Outcome::Held;
      return t;
    }
  }
  t.lock.reset();
  t.outcome = LockedTarget::Outcome::KeptMoving;
  t.why = "its link led into another folder each of " + std::to_string(kFolderChanges + 1) +
          " times it was locked";
  return t;
}

}  // namespace br
