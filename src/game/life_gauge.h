// Life as the whole number that the frame's cap and the gauge work with.
#pragma once

#include <cmath>
#include <cstdint>

namespace br {

// Nearest whole number, halves to even, held within the 16-bit range: a long
// run of presses on rests drives Life far below -32768 within one play phase,
// and the game must still reach its next check and end there.
inline int16_t RoundLife(float life) {
  const float r = std::nearbyint(life);
  if (!(r >= -32768.0f)) return INT16_MIN;
  if (r > 32767.0f) return INT16_MAX;
  return static_cast<int16_t>(r);
}

}  // namespace br
