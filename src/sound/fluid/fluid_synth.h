// The General MIDI synthesizer behind the game's sound: one FluidSynth with
// the system's GM soundfont, set up the same way whether it feeds the audio
// device or renders into a buffer.
#pragma once

#include <fluidsynth/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace br {

// Where Debian's fluid-soundfont-gm puts its soundfonts.
inline constexpr const char* kSoundFontDir = "/usr/share/sounds/sf2";

// default-GM.sf2, else FluidR3_GM.sf2, else the first other .sf2 by name.
// A name only counts when it leads to a regular file, so a dangling
// default-GM.sf2 link falls through to the next choice.
std::optional<std::filesystem::path> FindSoundFont(const std::filesystem::path& dir);

// Why the file cannot serve as the soundfont, judged from its header alone;
// empty when it looks like one.
std::optional<std::string> SoundFontProblem(const std::filesystem::path& soundfont);

class GmSynth {
 public:
  // Null, with *error saying why, when the synthesizer cannot start or the
  // soundfont cannot be read.
  static std::unique_ptr<GmSynth> Load(const std::filesystem::path& soundfont,
                                       double sample_rate, std::string* error);
  ~GmSynth();
  GmSynth(const GmSynth&) = delete;
  GmSynth& operator=(const GmSynth&) = delete;

  // One short message: the note-on, note-off or program change it encodes.
  // Safe to call while another thread renders.
  void ShortMsg(uint32_t message);

  // Every voice on every channel stops at once, skipping its release.
  void Reset();

  // Interleaved stereo, left then right; frames of float samples.
  void Render(float* interleaved, int frames);

  // "bank:program name" of the preset a channel (0-15) now plays.
  std::string PresetOn(int channel) const;

 private:
  GmSynth(fluid_settings_t* settings, fluid_synth_t* synth);

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

}  // namespace br
