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
#include <vector>

namespace br {

// Where Debian's GM soundfont packages put their soundfonts.
inline constexpr const char* kSoundFontDir = "/usr/share/sounds/sf2";
inline constexpr const char* kSoundFont3Dir = "/usr/share/sounds/sf3";

// default-GM.sf2, default-GM.sf3, FluidR3_GM.sf2, FluidR3_GM.sf3, else the
// first other .sf2 or .sf3 by name. A name only counts when it leads to a
// regular file, so a dangling default-GM.sf2 link falls through to the next
// choice.
std::optional<std::filesystem::path> FindSoundFont(const std::filesystem::path& dir);

// FluidSynth's own synth.default-soundfont (Debian points it at the GM
// soundfont alternative); empty when the library has none.
std::filesystem::path FluidDefaultSoundFont();

// Where the game looks for its soundfont, in order.
struct SoundFontSearch {
  std::filesystem::path chosen;             // the player's own: when set, the only one tried
  std::filesystem::path fluid_default;      // tried first when set
  std::vector<std::filesystem::path> dirs;  // then each of these with FindSoundFont

  // The player's choice if any, else FluidSynth's default, then Debian's folders.
  static SoundFontSearch System(std::filesystem::path chosen = {});
};

std::optional<std::filesystem::path> FindSoundFont(const SoundFontSearch& search);

// What a search that found nothing looked at, for the line on stderr.
std::string DescribeFailedSearch(const SoundFontSearch& search);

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

  // Voices now sounding, release tails included.
  int ActiveVoices() const;

  // The rate the synthesizer renders at, as its settings hold it.
  double SampleRate() const;

  // "bank:program name" of the preset a channel (0-15) now plays.
  std::string PresetOn(int channel) const;

 private:
  GmSynth(fluid_settings_t* settings, fluid_synth_t* synth);

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

}  // namespace br
