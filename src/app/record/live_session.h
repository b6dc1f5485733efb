// A real session with its journal (--record) and its trace (--trace): the
// game on the desktop platform and canvas, with the recording platform, the
// recording canvas and the recording MIDI output of a replay around them, so
// that the session's trace is the one its journal replays to.
#pragma once

#include <memory>
#include <string>

#include "app/record/line_file.h"
#include "app/record/program_run.h"
#include "game/platform.h"
#include "render/canvas.h"
#include "sound/midi_output.h"

namespace br {

struct SessionFiles {
  std::string record_path;  // empty: no journal
  std::string trace_path;   // empty: no trace
};

class LiveSession {
 public:
  // Creates the files asked for, before the window opens; false with one
  // line of reason when one cannot be created.
  bool Open(const SessionFiles& files, std::string& error);

  // The program's run, recorded into the files opened; without files exactly
  // as the game runs bare. For a host that steps it (the page).
  std::unique_ptr<ProgramRun> Start(Platform& platform, Canvas& canvas, MidiOutput& midi);
  // After the run has ended with `status`: the journal's last line, the files
  // closed. Returns the status, or 1 when a file lost lines (its one line on
  // stderr said so).
  int Finish(ProgramRun& run, int status);

  // Start, every step to the shut-down, Finish.
  int Run(Platform& platform, Canvas& canvas, MidiOutput& midi);

 private:
  std::unique_ptr<LineFile> journal_;
  std::unique_ptr<LineFile> trace_;
};

}  // namespace br
