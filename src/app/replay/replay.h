// A whole run of the program against a script: the real start-up, title
// screens, games and shut-down, with no real waiting, journalled to a trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/replay/script.h"
#include "game/trace.h"

namespace br {

// Writes each line to a stream as it comes, so a long run needs no memory
// for its trace.
class FileTrace final : public Trace {
 public:
  explicit FileTrace(std::FILE* out) : out_(out) {}
  void Line(std::string_view line) override;

 private:
  std::FILE* out_;
};

// Whether the real canvas draws under the recorder. The trace is the same
// either way; without frames to write, pixels only cost time.
enum class Drawing : uint8_t { ForFramesOnly, Always };

// Runs the program once. frames_dir empty: no frames; otherwise every
// presented image becomes frames_dir/000001.png, ... and a directory that
// cannot be made stops the run before it starts. Returns the exit status:
// 0, 1 when a frame could not be written, 2 when the run could not start.
// Problems go to stderr, one line each.
int RunReplay(const Script& script, Trace& trace, const std::string& frames_dir,
              Drawing drawing = Drawing::ForFramesOnly);

// Makes the frames directory if it is missing; false, with the reason, when
// there is no directory of that name afterwards.
bool PrepareFramesDir(const std::string& dir, std::string& error);

}  // namespace br
