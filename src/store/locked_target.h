// The file a save writes, found under the lock of its folder: a link made or
// re-pointed while the save waited for the lock counts as it is then.
#pragma once

#include <memory>
#include <string>

#include "store/file_replace.h"

namespace br {

struct LockedTarget {
  enum class Outcome {
    Held,         // target's folder is locked
    Unlocked,     // that folder keeps no locks; target as the links lead now
    Busy,         // another save holds the lock still
    BadLink,      // a link that is not followed, see why
    KeptMoving,   // the links led to another folder every time, see why
  };
  Outcome outcome = Outcome::BadLink;
  std::string target;
  std::string why;
  std::unique_ptr<FolderLock> lock;
};

// Follows path's links, locks the folder they lead to, and follows them again
// under that lock; when they now lead into another folder, takes that
// folder's lock instead and looks again, a few times at most.
LockedTarget LockTarget(const std::string& path);

}  // namespace br
