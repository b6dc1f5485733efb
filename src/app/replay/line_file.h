// A file written a line at a time while a real session runs (its journal or
// its trace): flushed at least once a second, so a session that crashes
// leaves all but its last second on disk. The first write that fails says so
// in one line on stderr; the game goes on and later lines are dropped.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "game/trace.h"

namespace br {

class LineFile final : public Trace {
 public:
  // Creates or empties the file; null, with one line of reason, when it
  // cannot. `what` names the file in messages: "journal", "trace".
  static std::unique_ptr<LineFile> Create(const std::string& path, std::string what,
                                          std::string& error);
  ~LineFile() override;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  void Line(std::string_view line) override;

  // Flushes and closes; false when some line was lost.
  bool Close();

 private:
  LineFile(std::FILE* file, std::string path, std::string what);
  void Fail(int error);

  std::FILE* file_;
  const std::string path_;
  const std::string what_;
  bool failed_ = false;
  // The first line is flushed at once: a journal that is there at all has
  // its first line.
  std::chrono::steady_clock::time_point flushed_{};
};

}  // namespace br
