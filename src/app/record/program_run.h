// One run of the program, put together the same way for the live game, the
// page and the runner's scripts and journals: around the given platform,
// canvas and MIDI output, the recording platform when a journal is written,
// the recording canvas and MIDI output when a trace is, then the host, the
// state and the program that the host's loop steps.
#pragma once

#include <optional>

#include "app/record/recording_canvas.h"
#include "app/record/recording_midi_output.h"
#include "app/record/recording_platform.h"
#include "flow/program.h"
#include "game/game_state.h"
#include "game/host.h"
#include "game/platform.h"
#include "game/trace.h"
#include "render/canvas.h"
#include "sound/midi_output.h"
#include "store/hiscore_table.h"

namespace br {

class ProgramRun {
 public:
  // midi null: no device, as in a replay (a trace keeps the messages).
  // journal and trace null: nothing recorded, the game as it runs bare.
  ProgramRun(Platform& platform, Canvas& canvas, MidiOutput* midi, Trace* journal, Trace* trace);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Program::Step and Program::Waiting.
  bool Step() { return program_.Step(); }
  Suspension::Kind Waiting() const { return program_.Waiting(); }

  // Steps to the end; then the journal's last line. Returns the status, 0.
  int Run();
  // The journal's last line, once the program has shut down.
  void End();

 private:
  static Platform& Recorded(std::optional<RecordingPlatform>& r, Platform& p, Trace* journal);
  static MidiOutput& Traced(std::optional<RecordingMidiOutput>& r, MidiOutput* m, Trace* trace);
  static Canvas& Traced(std::optional<RecordingCanvas>& r, Canvas& c, Trace* trace);

  SilentMidiOutput silent_;
  std::optional<RecordingPlatform> recorder_;
  std::optional<RecordingMidiOutput> midi_;
  std::optional<RecordingCanvas> canvas_;
  Host host_;
  GameState g_;
  HiScoreTable hi_;
  Program program_;
};

}  // namespace br
