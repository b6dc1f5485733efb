// While no audio device renders, the synthesizer is run on at real time and
// its sound dropped. The notes the game sends meanwhile then play out and end
// as they would have, so a device that comes back starts with what would be
// sounding by now, not with every note of the gap at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "sound/fluid/fluid_synth.h"

namespace br {

class UnheardTime {
 public:
  using Clock = std::chrono::steady_clock;

  explicit UnheardTime(GmSynth& synth) : synth_(synth) {}

  // The synthesizer has been rendered up to `from` (the device's last fill).
  void Start(Clock::time_point from);
  // Renders, and drops, the frames owed up to `now`. Silence costs nothing:
  // with no voice sounding the clock only moves on. After a long stall
  // (a suspended machine) at most kLongestCatchUp is rendered: every note of
  // the game has ended by then.
  void RunTo(Clock::time_point now);

  // Frames rendered since Start, for tests.
  int64_t FramesRendered() const { return rendered_; }

  static constexpr std::chrono::milliseconds kLongestCatchUp{2000};

 private:
  GmSynth& synth_;
  Clock::time_point from_{};
  int64_t owed_base_ = 0;  // frames forgiven after stalls, so they are not owed again
  int64_t done_ = 0;       // frames accounted for since Start: rendered, or passed in silence
  int64_t rendered_ = 0;
  std::vector<float> scratch_;
};

}  // namespace br
