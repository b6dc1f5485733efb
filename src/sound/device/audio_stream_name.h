// The name sound servers and mixers show for the game's audio stream.
#pragma once

namespace br {

inline constexpr const char* kAudioStreamName = "Beatrecall";

// Before SDL's audio starts: names the stream through every driver that
// names one, SDL's own and the ALSA library's PulseAudio plugin (which
// otherwise calls it after the executable). A name the user set is kept.
void NameAudioStream();

}  // namespace br
