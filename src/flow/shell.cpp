#include "flow/shell.h"

#include <algorithm>
#include <cstdint>

namespace br {
namespace {

// WaitMs, giving the time it waited by the tick counter.
Task<uint32_t> WaitAndCount(Host& host, int16_t ms) {
  Platform& p = host.platform;
  const uint32_t start = p.TickCount();
  uint32_t elapsed = 0;  // modulo 2^32, so a wrapping counter neither shortens nor stretches
  do {
    const int32_t left = ms > static_cast<int32_t>(elapsed) ? ms - static_cast<int32_t>(elapsed) : 0;
    co_await PumpEvents(left);
    elapsed = p.TickCount() - start;
  } while (static_cast<int64_t>(elapsed) < ms);
  co_return elapsed;
}

constexpr int16_t kFrameMs = 25;

}  // namespace

Task<> WaitMs(Host& host, int16_t ms) { co_await WaitAndCount(host, ms); }

Task<> FramePacer::WaitFrame(Host& host) {
  const int16_t ms = static_cast<int16_t>(kFrameMs - late_ms_);
  const uint32_t waited = co_await WaitAndCount(host, ms);
  late_ms_ = static_cast<int16_t>(std::min<uint32_t>(waited - static_cast<uint32_t>(ms), kFrameMs));
}

Task<> WaitForSpace(Host& host, SpaceState until) {
  const bool down = until == SpaceState::Down;
  while (KeyDown(host, Key::Space) != down) co_await PumpEvents();
}

}  // namespace br
