/*
 * Opens the files a session asked for and runs the game, putting the recording platform around the
 * real one when at least one file is open. The canvas and MIDI output are wrapped only when there
 * is a trace.
 */
#include "app/replay/live_session.h"

#include <optional>

#include "app/replay/recording_canvas.h"
#include "app/replay/recording_midi_output.h"
#include "app/replay/recording_platform.h"
#include "app/shell.h"
#include "game/game_state.h"
#include "game/host.h"

namespace br {

bool LiveSession::Open(const SessionFiles& files, std::string& error) {
  if (!files.record_path.empty()) {
    journal_ = LineFile::Create(files.record_path, "journal", error);
    if (!journal_) return false;
  }
  if (!files.trace_path.empty()) {
    trace_ = LineFile::Create(files.trace_path, "trace", error);
    if (!trace_) return false;
  }
  return true;
}

int LiveSession::Run(Platform& platform, Canvas& canvas) {
  GameState g;
  if (!journal_ && !trace_) {
    Host host{platform, canvas, nullptr};
    return RunProgram(host, g);
  }

  std::optional<RecordingMidiOutput> midi;
  std::optional<RecordingCanvas> recording_canvas;
  if (trace_) {
    midi.emplace(platform.Midi(), *trace_);
    recording_canvas.emplace(canvas, *trace_);
  }
  RecordingPlatform recorder(platform, journal_.get(), midi ? *midi : platform.Midi());
  Host host{recorder, recording_canvas ? *recording_canvas : canvas, trace_.get()};
  int status = RunProgram(host, g);
  // Comes before the Close calls, because a LineFile drops lines once it is closed.
  recorder.End();

  // Two separate statements, so a journal that lost lines does not keep the trace from being
  // closed. A nonzero status from the program is kept.
  const bool journal_ok = !journal_ || journal_->Close();
  const bool trace_ok = !trace_ || trace_->Close();
  if (status == 0 && !(journal_ok && trace_ok)) status = 1;
  return status;
}

}  // namespace br
