// The process's own memory figures from /proc/self/status, in kB.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace br::reliability {

struct MemoryUse {
  int64_t peak_kb = -1;      // VmHWM: the largest resident size so far
  int64_t resident_kb = -1;  // VmRSS
};

inline MemoryUse ReadMemoryUse() {
  MemoryUse m;
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") in >> m.peak_kb;
    else if (key == "VmRSS:") in >> m.resident_kb;
    in.ignore(1 << 20, '\n');
  }
  return m;
}

}  // namespace br::reliability
