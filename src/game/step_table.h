// A per-step table whose every index is checked: a bad index is a program
// fault and stops the game with a message, never a silent read.
#pragma once

#include <cstdint>
#include <vector>

#include "base/internal_error.h"

namespace br {

template <typename T>
class StepTable {
 public:
  // A new allocation: every entry 0 or empty.
  void Allocate(int64_t count) { entries_.assign(static_cast<size_t>(count), T{}); }
  int64_t Size() const { return static_cast<int64_t>(entries_.size()); }

  bool operator==(const StepTable&) const = default;

  T& operator[](int64_t i) { return entries_[Checked(i)]; }
  const T& operator[](int64_t i) const { return entries_[Checked(i)]; }

 private:
  size_t Checked(int64_t i) const {
    if (i < 0 || i >= Size()) {
      InternalError("step table index %lld outside 0..%lld", static_cast<long long>(i),
                    static_cast<long long>(Size()) - 1);
    }
    return static_cast<size_t>(i);
  }

  std::vector<T> entries_;
};

}  // namespace br
