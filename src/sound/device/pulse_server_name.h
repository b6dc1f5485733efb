// The name a PulseAudio-protocol server gives itself: "pulseaudio" for
// PulseAudio, "PulseAudio (on PipeWire 0.3.65)" for pipewire-pulse.
#pragma once

#include <string>

namespace br {

// Asks the default server through libpulse, if the library is there; empty
// when it is not, no server answers, or the answer takes over a second.
std::string PulseServerName();

}  // namespace br
