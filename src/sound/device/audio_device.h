// The synthesizer's audio device: SDL's default output, opened at a period
// that suits the sound server behind it, and watched for being lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace br {

// What the audio device granted.
struct AudioFormat {
  std::string driver;  // SDL's audio driver, e.g. "pulseaudio", "alsa", "disk"
  std::string server;  // the sound server's own name where the driver can ask it, else empty
  int frequency = 0;   // sample frames per second
  int period_frames = 0;
  int channels = 0;
};

class AudioDevice {
 public:
  // Fills frames of interleaved stereo float samples; runs on SDL's audio thread.
  using Render = void (*)(void* user, float* interleaved, int frames);

  AudioDevice(Render render, void* user) : render_(render), user_(user) {}
  ~AudioDevice() { Close(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default device at the rate and starts it. restart_driver: SDL's
  // audio driver (the one that first played, if one has) is started anew
  // first, so that a sound server that went away and came back is found
  // again. False, with *why, when no device opens.
  bool Open(int frequency, bool restart_driver, std::string* why);
  void Close();
  // The device SDL reports gone, or one whose stream has asked for no samples
  // for a while though it plays; the caller polls it every few hundred ms.
  bool Lost();
  const std::optional<AudioFormat>& Format() const { return format_; }

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);

  Render render_;
  void* user_;
  uint32_t device_ = 0;
  std::string first_driver_;  // the driver of the first device that opened
  std::optional<AudioFormat> format_;
  std::atomic<uint64_t> periods_{0};  // counted by the audio thread
  uint64_t periods_seen_ = 0;
  int quiet_polls_ = 0;
};

}  // namespace br
