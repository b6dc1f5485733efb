// The game's default MIDI output: the embedded General MIDI synthesizer,
// heard through SDL's audio output. A Linux desktop usually runs no
// synthesizer of its own, so the game brings one.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sound/device/audio_device.h"
#include "sound/fluid/fluid_synth.h"
#include "sound/fluid/unheard_time.h"
#include "sound/midi_output.h"

namespace br {

// Makes the synthesizer for a soundfont at a rate; GmSynth::Load, or a test's own.
using SynthLoader =
    std::function<std::unique_ptr<GmSynth>(const std::filesystem::path&, double, std::string*)>;

// The output never waits for its sound: the soundfont loads, and the audio
// device opens, is watched and reopened, on a thread of the output's own.
// Until the synthesizer joins, messages play silently and the programs they
// select are kept for it; while the device is lost, the synthesizer plays on
// unheard at real time, so the sound comes back as it would be by then.
class SynthMidiOutput final : public MidiOutput {
 public:
  explicit SynthMidiOutput(SoundFontSearch search = SoundFontSearch::System(),
                           SynthLoader load = &GmSynth::Load);
  ~SynthMidiOutput() override;
  SynthMidiOutput(const SynthMidiOutput&) = delete;
  SynthMidiOutput& operator=(const SynthMidiOutput&) = delete;

  // Finds the soundfont, starts SDL's audio and starts loading the
  // synthesizer at the default device's rate. A failure is kept for Open.
  void Prepare() override;
  // Prepares, if that was not done, and returns at once; the device opens
  // when the synthesizer has loaded. Without a soundfont, a loaded
  // synthesizer or an audio device the output stays silent and one line on
  // stderr says what is missing.
  void Open() override;
  void ShortMsg(uint32_t message) override;
  void Reset() override;
  // Waits for a loading under way, releases the audio device and the
  // synthesizer; later calls do nothing.
  void Close() override;

  // Until the output sounds, or has given up, or the time has passed; true
  // when it sounds.
  bool WaitUntilSounding(std::chrono::milliseconds timeout);
  // The device's format while the output sounds; empty while silent.
  std::optional<AudioFormat> Obtained() const;
  // The synthesizer once it has joined, else null.
  const GmSynth* Synth() const;

 private:
  static constexpr int kChannels = 16;
  static void RenderInto(void* self, float* interleaved, int frames);
  void Keep(std::filesystem::path soundfont);
  void Join(std::unique_ptr<GmSynth> synth);
  void KeepDevice();
  // Waits for the stop, or the time; true when stopped.
  bool Rest(std::chrono::milliseconds time);
  // The same, running the synthesizer on unheard meanwhile.
  bool RestUnheard(std::chrono::milliseconds time);
  // One line on stderr, once the game has opened its output.
  void Say(const std::string& line);
  bool GiveUp(const std::string& what_is_missing);

  SoundFontSearch search_;
  SynthLoader load_;
  int frequency_ = 0;
  bool prepared_ = false;
  bool audio_subsystem_ = false;
  std::thread keeper_;

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  bool opened_ = false;       // Open was called: lines may be said
  bool stopping_ = false;
  bool given_up_ = false;
  std::string failure_;       // said at Open when known before
  std::unique_ptr<GmSynth> synth_;  // set once, by the keeper, before any device opens
  std::array<int, kChannels> programs_;  // chosen before the synthesizer joined; -1 for none
  std::optional<AudioFormat> obtained_;

  // The keeper's while no device is open, else the audio thread's.
  std::unique_ptr<UnheardTime> unheard_;
  // When the synthesizer was last run, heard or not: steady clock ticks.
  std::atomic<int64_t> ran_to_{0};
  UnheardTime::Clock::time_point RanTo() const;
  void SetRanTo(UnheardTime::Clock::time_point t);
};

// chosen: the player's own soundfont, or empty for the system's.
std::unique_ptr<MidiOutput> MakeDefaultMidiOutput(const std::filesystem::path& chosen = {});

}  // namespace br
