// How many frames the audio device's period holds, by the sound server that
// plays it: as few as the server plays without dropouts, since a click must
// sound in the frame that draws it.
#pragma once

#include <string>

namespace br {

// driver: SDL's audio driver; server: the server's own name where known
// (PulseAudio's and PipeWire's PulseAudio server are both SDL's "pulseaudio").
int PeriodFramesFor(const std::string& driver, const std::string& server);

}  // namespace br
