// A real session with its journal (--record) and its trace (--trace): the
// game on the desktop platform and canvas, with the recording platform, the
// recording canvas and the recording MIDI output of a replay around them, so
// that the session's trace is the one its journal replays to.
#pragma once

#include <memory>
#include <string>

#include "app/replay/line_file.h"
#include "game/platform.h"

namespace br {

class Canvas;

struct SessionFiles {
  std::string record_path;  // empty: no journal
  std::string trace_path;   // empty: no trace
};

class LiveSession {
 public:
  // Creates the files asked for, before the window opens; false with one
  // line of reason when one cannot be created.
  bool Open(const SessionFiles& files, std::string& error);

  // Runs the program to its shut-down; without files exactly as the game
  // runs bare. Returns its exit status, or 1 when a file lost lines (its one
  // line on stderr said so).
  int Run(Platform& platform, Canvas& canvas);

 private:
  std::unique_ptr<LineFile> journal_;
  std::unique_ptr<LineFile> trace_;
};

}  // namespace br
