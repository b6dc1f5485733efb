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

// Measured with tools/measure/audio_stacks.py: play at 48 kHz into a null
// sink beside a busy loop on each of the game's two cores, the sink's monitor
// recorded and its dropouts counted, on a shared host; beside it, pacat
// playing a steady tone with 10.7 ms of buffering. The last figure of each
// row is with the servers' data threads realtime, as on a desktop. SDL's
// PulseAudio driver asks the server for about one period of buffering, SDL's
// ALSA driver for two periods.
constexpr PeriodChoice kPeriods[] = {
    // pipewire-pulse 0.3 buffers at least its own quantum of 256 whatever SDL
    // asks (at 512 6 dropouts in 60 s; at 256 8, 9, and 2 realtime, a bare
    // pacat 40, 121, and 10): the dropouts are the server's, so the smallest.
    {"pulseaudio", "PulseAudio (on PipeWire 0.", 256},
    // pipewire-pulse 1.x makes its quantum a quarter of the period: at 256 it
    // ran at 128 frames (2.7 ms) and dropped in every count-in under weston
    // on two cores; 1024 gives the 256 frames that 0.3 keeps.
    {"pulseaudio", "PulseAudio (on PipeWire", 1024},
    // PulseAudio 16: at 512 (10.7 ms) 5 dropouts in 19 s, at 768 none in 29 s
    // but 15 in 59 s, at 1024 (21 ms) 1 and 12 in 60 s (a bare pacat 129),
    // and none realtime (a bare pacat 3).
    {"pulseaudio", "", 1024},
    // ALSA, into PulseAudio's plugin: at 256 (two periods, 10.7 ms) 5
    // dropouts in 29 s, at 512 (21 ms) none, 1, and none realtime in 59 s.
    {"alsa", "", 512},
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
