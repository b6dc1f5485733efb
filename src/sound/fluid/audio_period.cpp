#include "sound/fluid/audio_period.h"

#include <cstdlib>
#include <string_view>

namespace br {
namespace {

struct PeriodChoice {
  std::string_view driver;
  std::string_view server_prefix;  // empty: any server behind that driver
  int frames;
};

// Measured with tools/measure/audio_stacks.py: a 60 s game at 48 kHz into a
// null sink beside a busy loop on every core, the sink's monitor recorded
// and its dropouts counted; each row the smallest period with none. SDL's
// PulseAudio driver asks the server for one period of buffering, SDL's ALSA
// driver for two.
constexpr PeriodChoice kPeriods[] = {
    // pipewire-pulse: clean at 256 (5.3 ms).
    {"pulseaudio", "PulseAudio (on PipeWire", 256},
    // PulseAudio 16 drops at 256 (22 dropouts in 6.5 s of a count-in) and
    // plays clean at 512 (10.7 ms).
    {"pulseaudio", "", 512},
    // Through the ALSA library, PulseAudio's plugin keeps both periods.
    {"alsa", "", 256},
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
