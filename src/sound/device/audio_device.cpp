#include "sound/device/audio_device.h"

#include <SDL.h>

#include "sound/device/audio_period.h"
#include "sound/device/pulse_server_name.h"

namespace br {
namespace {

constexpr int kChannels = 2;
// Polled every quarter second: eight polls without a period is a stream that
// has stopped, whatever the driver says (two seconds is longer than any
// server's hiccup on a busy machine).
constexpr int kQuietPollsForLost = 8;

}  // namespace

bool AudioDevice::Open(int frequency, bool restart_driver, std::string* why) {
  Close();
  if (restart_driver) {
    // Closes every device of SDL's and forgets the old server's connection.
    // The driver that first played is kept: while a sound server restarts,
    // SDL's own choice could take the sound card from under it through ALSA.
    SDL_AudioQuit();
    if (SDL_AudioInit(first_driver_.empty() ? nullptr : first_driver_.c_str()) != 0) {
      *why = SDL_GetError();
      return false;
    }
  }
  const char* driver_name = SDL_GetCurrentAudioDriver();
  const std::string driver = driver_name != nullptr ? driver_name : "";
  const std::string server = driver == "pulseaudio" ? PulseServerName() : "";

  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = static_cast<Uint16>(PeriodFramesFor(driver, server));
  want.callback = &AudioDevice::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // SDL converts to another rate itself; the device's own period spares the
  // buffering a fixed one would bring.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    *why = SDL_GetError();
    return false;
  }
  device_ = device;
  if (first_driver_.empty()) first_driver_ = driver;
  format_ = AudioFormat{driver, server, have.freq, have.samples, have.channels};
  periods_seen_ = periods_.load();
  quiet_polls_ = 0;
  constexpr int kPlay = 0;  // SDL's pause_on flag
  SDL_PauseAudioDevice(device_, kPlay);
  return true;
}

void AudioDevice::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the audio thread to end
  device_ = 0;
  format_.reset();
}

bool AudioDevice::Lost() {
  if (device_ == 0) return false;
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return true;
  const uint64_t periods = periods_.load();
  if (periods != periods_seen_) {
    periods_seen_ = periods;
    quiet_polls_ = 0;
    return false;
  }
  return ++quiet_polls_ >= kQuietPollsForLost;
}

void AudioDevice::Fill(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  device->periods_.fetch_add(1, std::memory_order_relaxed);
  const int frames = bytes / static_cast<int>(sizeof(float) * kChannels);
  device->render_(device->user_, reinterpret_cast<float*>(stream), frames);
}

}  // namespace br
