// A whole run of the program against a script: the real start-up, title
// screens, games and shut-down, with no real waiting, journalled to a trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/replay/frame_canvas.h"
#include "app/replay/script.h"
#include "game/platform.h"
#include "game/trace.h"
#include "render/blank_canvas.h"
#include "render/canvas.h"

namespace br {

// Writes each line to a stream as it comes, so a long run needs no memory
// for its trace.
class FileTrace final : public Trace {
 public:
  explicit FileTrace(std::FILE* out) : out_(out) {}
  void Line(std::string_view line) override;

 private:
  std::FILE* out_;
  std::string line_;
};

// Whether the real canvas draws under the recorder. The trace is the same
// either way; without frames to write, pixels only cost time.
enum class Drawing : uint8_t { ForFramesOnly, Always };

// Makes the canvas that draws under the recorder. Which one it is changes
// the pixels only, never the trace.
using CanvasMaker = std::function<std::unique_ptr<Canvas>()>;
// The default is MakeFrameCanvas (frame_canvas.h): the game's canvas in
// the native runner.

// Runs the program once. frames_dir empty: no frames; otherwise every
// presented image becomes frames_dir/000001.png, ... and a directory that
// cannot be made stops the run before it starts. Returns the exit status:
// 0, 1 when a frame could not be written, 2 when the run could not start.
// Problems go to stderr, one line each.
int RunReplay(const Script& script, Trace& trace, const std::string& frames_dir,
              Drawing drawing = Drawing::ForFramesOnly,
              const CanvasMaker& make_canvas = MakeFrameCanvas);

// Makes the frames directory if it is missing; false, with the reason, when
// there is no directory of that name afterwards.
bool PrepareFramesDir(const std::string& dir, std::string& error);

// What a run needs of its frames before it starts and after it ends, for
// scripts and journals alike. Ready: true when no frames are asked for or
// their directory is there; false after one line on stderr. StatusAfter: a
// frame that could not be written says so in one line and makes a 0 a 1.
bool FramesDirReady(const std::string& frames_dir);
int StatusAfterFrames(int status, const std::string& frame_failure);

// The canvas of a run: the real one is always made, so that the fonts are
// looked up and a missing face reported as the game does at start-up, but it
// draws only when pixels are wanted.
class ReplayCanvas {
 public:
  ReplayCanvas(bool draw, const CanvasMaker& make_canvas = MakeFrameCanvas)
      : real_(make_canvas()), draw_(draw) {}
  Canvas& Get() { return draw_ ? *real_ : static_cast<Canvas&>(blank_); }

 private:
  std::unique_ptr<Canvas> real_;
  BlankCanvas blank_;
  bool draw_;
};

// The program run over a runner's platform, traced: the same for scripts and
// journals. Returns its exit status.
int RunTraced(Platform& platform, Trace& trace, bool draw, const CanvasMaker& make_canvas);

}  // namespace br
