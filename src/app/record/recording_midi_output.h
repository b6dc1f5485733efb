// A MIDI output that journals open, every short message, reset and close as
// trace lines, then passes each call on to a real output when there is one.
#pragma once

#include <cstdint>

#include "game/trace.h"
#include "sound/midi_output.h"

namespace br {

class RecordingMidiOutput final : public MidiOutput {
 public:
  RecordingMidiOutput(MidiOutput& inner, Trace& trace) : inner_(&inner), trace_(trace) {}
  // No device behind it: the lines are all that is left of the sound.
  explicit RecordingMidiOutput(Trace& trace) : inner_(nullptr), trace_(trace) {}

  void Open() override;
  void ShortMsg(uint32_t message) override;
  void Reset() override;
  void Close() override;

 private:
  MidiOutput* inner_;
  Trace& trace_;
};

}  // namespace br
