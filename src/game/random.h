// The program's pseudo-random generator of uniform numbers in [0, 1). Every
// run starts from the same state; the stage advance reseeds it from the clock.
#pragma once

#include <cstdint>

namespace br {

class UniformRandom {
 public:
  static constexpr uint64_t kStartState = 0x6265617472656361ull;

  void Seed(uint64_t seed) { state_ = seed; }

  // splitmix64; the top 53 bits make the double.
  double Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_ = kStartState;
};

}  // namespace br
