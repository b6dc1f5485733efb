// A small in-memory platform for unit tests of the game rules: numbers to
// draw, keys to hold, MIDI messages collected. Whole flows are tested through
// the scripted platform and beatrecall-replay instead.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "render/blank_canvas.h"
#include "render/canvas.h"
#include "support/stub_platform.h"

namespace br::test {

class FakePlatform final : public StubPlatform {
 public:
  uint32_t TickCount() override { return tick; }
  bool PumpEvents(int32_t) override {
    tick += 1 + (pumps < late_pumps.size() ? late_pumps[pumps] : 0);
    ++pumps;
    return close_at_pump != 0 && pumps >= close_at_pump;
  }
  bool KeyDown(Key key) override { return down[static_cast<int>(key)]; }
  double Random() override {
    if (randoms.empty()) return fallback_random;
    double r = randoms.front();
    randoms.pop_front();
    return r;
  }
  void Reseed() override { ++reseeds; }

  // Queues the draws that make these bars, e.g. "1010": a draw of 0.75 for a
  // "1" and 0.25 for a "0" at every eligible step.
  void QueueBar(std::string_view bar, int density) {
    for (int i = 0; i < 4; ++i)
      if (i % density == 0) randoms.push_back(bar[i] == '1' ? 0.75 : 0.25);
  }

  uint32_t tick = 0;
  uint64_t pumps = 0;
  uint64_t close_at_pump = 0;  // 0: never
  std::vector<uint32_t> late_pumps;  // ms that pump i takes past its 1 ms
  bool down[kKeyCount] = {};
  int reseeds = 0;
  std::deque<double> randoms;
  double fallback_random = 0.25;
};

// Draws nothing; its image counts the presents. For rule tests that do not
// look at pixels.
using NullCanvas = BlankCanvas;

}  // namespace br::test
