/*
 * Turns the time since Start into frames owed and renders them into a buffer nobody reads, so
 * repeated RunTo calls render only what is new.
 */
#include "sound/fluid/unheard_time.h"

#include <algorithm>
#include <cmath>

namespace br {
namespace {

constexpr int kBlockFrames = 512;

}  // namespace

void UnheardTime::Start(Clock::time_point from) {
  from_ = from;
  owed_base_ = 0;
  done_ = 0;
  rendered_ = 0;
}

void UnheardTime::RunTo(Clock::time_point now) {
  if (now <= from_) return;
  const double rate = synth_.SampleRate();
  const auto since = std::chrono::duration<double>(now - from_).count();
  // Counted from from_ on every call, so dropped fractions of a frame do not add up.
  const int64_t due = static_cast<int64_t>(std::floor(since * rate)) - owed_base_;
  int64_t owed = due - done_;
  const auto longest = static_cast<int64_t>(rate * std::chrono::duration<double>(kLongestCatchUp).count());
  if (owed > longest) {
    // At 48000 Hz a first call after 5 s owes 240000 frames: 144000 are forgiven, 96000 stay owed.
    owed_base_ += owed - longest;
    owed = longest;
  }
  if (owed <= 0) return;
  if (synth_.ActiveVoices() == 0) {
    // Still counted, or the next note would be run through this past silence.
    done_ += owed;  // nothing sounds: nothing to render
    return;
  }
  scratch_.resize(2 * kBlockFrames);
  while (owed > 0) {
    const int frames = static_cast<int>(std::min<int64_t>(owed, kBlockFrames));
    synth_.Render(scratch_.data(), frames);
    owed -= frames;
    done_ += frames;
    rendered_ += frames;
    if (synth_.ActiveVoices() == 0) {
      done_ += owed;
      break;
    }
  }
}

}  // namespace br
