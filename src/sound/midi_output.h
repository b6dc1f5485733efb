// Where the game's MIDI short messages go.
#pragma once

#include <cstdint>

namespace br {

class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  // May begin slow work that Open needs (loading, say) while the rest of the
  // program starts; Open waits for it. Doing nothing is always right.
  virtual void Prepare() {}
  // Once, at start-up, before any message.
  virtual void Open() = 0;
  // One short message: status in bits 0-7, data bytes in 8-15 and 16-23.
  // Must return at once; the frame does not wait for sound.
  virtual void ShortMsg(uint32_t message) = 0;
  // Shut-down: silences every note on every channel.
  virtual void Reset() = 0;
  // Shut-down, right after Reset.
  virtual void Close() = 0;
};

// No device: every message is dropped and the game plays on silently.
class SilentMidiOutput final : public MidiOutput {
 public:
  void Open() override {}
  void ShortMsg(uint32_t) override {}
  void Reset() override {}
  void Close() override {}
};

}  // namespace br
