// A file written a line at a time while a real session runs (its journal or
// its trace): flushed at least once a second, also while the game writes
// nothing (the game-over prompt draws no trace line), so a session that
// crashes or is killed leaves all but its last second on disk. The first
// write that fails says so in one line on stderr; the game goes on and later
// lines are dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "game/trace.h"

namespace br {

class LineFile final : public Trace {
 public:
  // Creates or empties the file (a FIFO: see OpenOutputFile); null, with
  // one line of reason, when it cannot. `what` names the file in messages:
  // "journal", "trace".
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
  // Lines written since the last flush go out once they are this old.
  void FlushWhenDue();
  void FlushLater();

  std::mutex mutex_;  // the file and the state below, for FlushLater
  std::FILE* file_;
  const std::string path_;
  const std::string what_;
  bool failed_ = false;
  bool unflushed_ = false;
  bool closing_ = false;
  // The first line is flushed at once: a journal that is there at all has
  // its first line.
  std::chrono::steady_clock::time_point flushed_{};
  std::condition_variable wake_;
  std::thread flusher_;
};

}  // namespace br
