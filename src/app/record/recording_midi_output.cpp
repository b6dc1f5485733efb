/*
 * Each call writes its line first and is then forwarded if inner_ is set, so the lines are the
 * same with or without a device; a message is written in decimal, 0x90 as "midi 144".
 */
#include "app/record/recording_midi_output.h"

#include <string>

namespace br {

void RecordingMidiOutput::Open() {
  trace_.Line("open");
  if (inner_) inner_->Open();
}

void RecordingMidiOutput::ShortMsg(uint32_t message) {
  trace_.Line("midi " + std::to_string(message));
  if (inner_) inner_->ShortMsg(message);
}

void RecordingMidiOutput::Reset() {
  trace_.Line("reset");
  if (inner_) inner_->Reset();
}

void RecordingMidiOutput::Close() {
  trace_.Line("close");
  if (inner_) inner_->Close();
}

}  // namespace br
