// The game's default MIDI output: the embedded General MIDI synthesizer,
// heard through SDL's audio output. A Linux desktop usually runs no
// synthesizer of its own, so the game brings one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "sound/fluid/fluid_synth.h"
#include "sound/midi_output.h"

namespace br {

// What the audio device granted.
struct AudioFormat {
  std::string driver;  // SDL's audio driver, e.g. "pulseaudio", "alsa", "disk"
  int frequency = 0;   // sample frames per second
  int period_frames = 0;
  int channels = 0;
};

class SynthMidiOutput final : public MidiOutput {
 public:
  explicit SynthMidiOutput(SoundFontSearch search = SoundFontSearch::System());
  ~SynthMidiOutput() override;
  SynthMidiOutput(const SynthMidiOutput&) = delete;
  SynthMidiOutput& operator=(const SynthMidiOutput&) = delete;

  // Finds the soundfont and starts loading the synthesizer at the default
  // device's rate on a thread of its own, so the window and the fonts get
  // ready meanwhile. A failure is kept for Open to report.
  void Prepare() override;
  // Prepares, if that was not done, waits for the synthesizer, then opens
  // the device at its rate. Without a soundfont, a loaded synthesizer or an
  // audio device the output stays silent and one line on stderr says what is
  // missing.
  void Open() override;
  void ShortMsg(uint32_t message) override;
  void Reset() override;
  // Releases the audio device and the synthesizer; later calls do nothing.
  void Close() override;

  // The device's format while the output sounds; empty while silent.
  const std::optional<AudioFormat>& Obtained() const { return obtained_; }
  // The synthesizer while the output sounds, else null.
  const GmSynth* Synth() const { return synth_.get(); }

 private:
  static void RenderInto(void* self, uint8_t* stream, int bytes);
  void GiveUp(const std::string& what_is_missing);

  struct Loaded {
    std::unique_ptr<GmSynth> synth;
    std::string error;
  };
  void WaitForLoading();

  SoundFontSearch search_;
  bool prepared_ = false;
  std::string failure_;  // why the output stays silent: from Prepare or the loading
  int frequency_ = 0;
  std::future<Loaded> loading_;
  bool opened_ = false;
  bool audio_subsystem_ = false;
  uint32_t device_ = 0;
  std::unique_ptr<GmSynth> synth_;
  std::optional<AudioFormat> obtained_;
};

// chosen: the player's own soundfont, or empty for the system's.
std::unique_ptr<MidiOutput> MakeDefaultMidiOutput(const std::filesystem::path& chosen = {});

}  // namespace br
