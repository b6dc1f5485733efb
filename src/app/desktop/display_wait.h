// A rest that any event of the display ends at once: how the desktop
// platform waits without keeping a core busy, yet answers a close request or
// a repaint as soon as it comes.
#pragma once

#include <chrono>

struct SDL_Window;

namespace br {

class DisplayWait {
 public:
  // Waits on the window's X or Wayland connection; without one (another
  // video driver), sleeps: there only events already queued end it early.
  explicit DisplayWait(SDL_Window* window);

  // Blocks until an event of the display is waiting, a signal arrives or the
  // deadline passes. True when there is something to pump: it returns at once
  // when events already wait.
  bool Until(std::chrono::steady_clock::time_point deadline);

  // Whether a pump now could find anything: events already read and not yet
  // handed out, or bytes waiting on the connection. False only when a pump
  // would change nothing (a key read then keeps SDL's state as it is); true
  // where there is no connection to look at.
  bool Pending();

 private:
  // True when the display library holds events already read; else fd is
  // the connection to poll, or -1 where there is none.
  bool Buffered(int& fd);

  void* x_display_ = nullptr;   // the window's Display*, on X11
  void* wl_display_ = nullptr;  // its wl_display*, on Wayland
};

}  // namespace br
