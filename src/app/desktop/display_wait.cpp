#include "app/desktop/display_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace br {

using Clock = std::chrono::steady_clock;

DisplayWait::DisplayWait(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    x_display_ = info.info.x11.display;
#else
  (void)window;
#endif
}

bool DisplayWait::Until(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x_display_ != nullptr) {
    auto* display = static_cast<Display*>(x_display_);
    // Events that Xlib has already read (during a Present's round trip, say)
    // would never wake the poll.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
    if (left <= Clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    // A signal (SDL turns SIGTERM into a quit event) ends the rest as an event does.
    return ppoll(&connection, 1, &timeout, nullptr) != 0;
  }
#endif
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  return SDL_WaitEventTimeout(nullptr, ms > 0 ? static_cast<int>(ms) : 0) != 0;
}

}  // namespace br
