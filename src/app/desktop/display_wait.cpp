#include "app/desktop/display_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <thread>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

namespace br {
namespace {

using Clock = std::chrono::steady_clock;

// Blocks on the display's connection until it has something to read, a
// signal arrives (SDL turns SIGTERM into a quit event, which ends the rest as
// an event does) or the time is up; to the nanosecond, not the millisecond.
bool PollConnection(int fd, Clock::duration left) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  pollfd connection{fd, POLLIN, 0};
  return ppoll(&connection, 1, &timeout, nullptr) != 0;
}

}  // namespace

DisplayWait::DisplayWait(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) x_display_ = info.info.x11.display;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (info.subsystem == SDL_SYSWM_WAYLAND) wl_display_ = info.info.wl.display;
#endif
}

bool DisplayWait::Buffered(int& fd) {
  fd = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x_display_ != nullptr) {
    auto* display = static_cast<Display*>(x_display_);
    // Events that Xlib has already read (during a Present's round trip, say)
    // would never wake the poll.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
    fd = ConnectionNumber(display);
    return false;
  }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (wl_display_ != nullptr) {
    auto* display = static_cast<wl_display*>(wl_display_);
    // The same for events libwayland has read but not handed out (while the
    // presenter waited for a buffer, say): prepare_read refuses while any wait.
    if (wl_display_prepare_read(display) != 0) return true;
    wl_display_flush(display);
    wl_display_cancel_read(display);  // SDL's next pump reads them
    fd = wl_display_get_fd(display);
    return false;
  }
#endif
  return false;
}

bool DisplayWait::Until(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  int fd = -1;
  if (Buffered(fd)) return true;
  if (fd >= 0) return left > Clock::duration::zero() && PollConnection(fd, left);
  // Any other driver (offscreen, kmsdrm): no connection to wait on, and
  // SDL's own wait there polls every millisecond; a plain sleep to the
  // deadline instead, as the keys are read each frame anyway.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  std::this_thread::sleep_until(deadline);
  return false;
}

bool DisplayWait::Pending() {
  int fd = -1;
  if (Buffered(fd)) return true;
  return fd < 0 || PollConnection(fd, Clock::duration::zero());
}

}  // namespace br
