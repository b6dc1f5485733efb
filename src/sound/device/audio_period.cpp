#include "sound/device/audio_period.h"

#include <cstdlib>
#include <string_view>

namespace br {
namespace {

struct PeriodChoice {
  std::string_view driver;
  std::string_view server_prefix;  // empty: any server behind that driver
  int frames;
};

// Measured with tools/measure/audio_stacks.py and audio_latency.py: play at
// 48 kHz into a null sink beside a busy loop on each of the game's two cores,
// the sink's monitor recorded, its dropouts counted and the time from the
// frame that sends a note to its onset, on a shared host, the servers' data
// threads realtime as on a desktop; beside it a bare libpulse client with the
// same period and buffering, and one with 10 ms. SDL's PulseAudio driver asks
// the server for one period of buffering; SDL's ALSA driver, through
// PulseAudio's plugin, for three.
constexpr PeriodChoice kPeriods[] = {
    // pipewire-pulse 0.3 buffers at least its own quantum of 256 whatever SDL
    // asks (at 512 6 dropouts in 60 s; at 256 8, 9, and 2 realtime, a bare
    // pacat 40, 121, and 10): the dropouts are the server's, so the smallest.
    // Frame to onset 24.3 ms at the median, the bare client's +0.2 to +0.6.
    {"pulseaudio", "PulseAudio (on PipeWire 0.", 256},
    // pipewire-pulse 1.x makes its quantum a quarter of the period: at 256 it
    // ran at 128 frames (2.7 ms) and dropped in every count-in under weston
    // on two cores; 1024 gives the 256 frames that 0.3 keeps.
    {"pulseaudio", "PulseAudio (on PipeWire", 1024},
    // PulseAudio 16, 60 s beside busy loops: at 256 (5.3 ms) 20 dropouts; at
    // 384 (8 ms asked, 6 ms the server's Buffer Latency) 2 in 12 runs, the
    // rate of every period up to 1024 (512: 4 in 11, 768: 3 in 11), so the
    // server's own; frame to onset 10.3-11.9 ms at the median, p95
    // 13.8-15.8, within 2 ms of the bare 10 ms client; at 512 13.5-14.1 ms,
    // p95 18-19; at 1024 (the old choice) 24-26 ms, p95 34-37.
    {"pulseaudio", "", 384},
    // ALSA, into PulseAudio's plugin, which asks the server for three
    // periods and does not let it adjust: at 128 (8 ms) 1, 4 and 1
    // dropouts in 60 s; at 192 (12 ms asked, 10 ms Buffer Latency) none in
    // six runs, frame to onset 14-16 ms at the median, p95 16-17.4; at 512
    // (the old choice) 30 ms buffered, 36-38 ms to the onset.
    {"alsa", "", 192},
    // SDL's own PipeWire driver, not measured: as pipewire-pulse.
    {"pipewire", "", 256},
};
constexpr int kOtherPeriod = 256;  // the disk driver, and drivers not measured

}  // namespace

int PeriodFramesFor(const std::string& driver, const std::string& server) {
  // For measuring another period on a server; never set by the game.
  if (const char* forced = std::getenv("BEATRECALL_AUDIO_FRAMES")) {
    const int frames = std::atoi(forced);
    if (frames >= 32 && frames <= 8192) return frames;
  }
  for (const PeriodChoice& c : kPeriods)
    if (c.driver == driver && std::string_view(server).substr(0, c.server_prefix.size()) == c.server_prefix)
      return c.frames;
  return kOtherPeriod;
}

}  // namespace br
