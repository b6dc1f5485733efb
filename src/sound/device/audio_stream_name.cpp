#include "sound/device/audio_stream_name.h"

#include <SDL.h>

#include <cstdlib>

namespace br {

void NameAudioStream() {
  // SDL's PulseAudio and PipeWire drivers: the client's and the stream's name.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAudioStreamName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kAudioStreamName);
  // Through ALSA, the PulseAudio plugin names its client "ALSA plug-in
  // [beatrecall]"; libpulse lets the environment override a client's
  // property (PULSE_PROP_ alone only fills one that is unset).
  constexpr int kKeepTheUsers = 0;
  if (std::getenv("PULSE_PROP_application.name") == nullptr)
    setenv("PULSE_PROP_OVERRIDE_application.name", kAudioStreamName, kKeepTheUsers);
}

}  // namespace br
