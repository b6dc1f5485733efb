// The stop for faults of the program itself (an index outside a table), never
// for bad outside input: one line on stderr, then abort for a core dump.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace br {

[[noreturn]] inline void InternalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline void InternalError(const char* format, ...) {
  std::fputs("beatrecall: internal error: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace br
