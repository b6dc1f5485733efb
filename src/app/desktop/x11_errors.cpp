#include "app/desktop/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace br {
namespace {

std::atomic<bool> g_window_lost{false};

#if defined(SDL_VIDEO_DRIVER_X11)
// Called inside whichever Xlib call met the error; it must not make
// requests of its own, and returns to let the game go on to its close.
int NoteXError(Display* display, XErrorEvent* error) {
  if (g_window_lost.exchange(true)) return 0;
  char text[128] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr,
               "beatrecall: the game window was lost (X error: %s, request %d); the game ends, "
               "and the best list keeps what was saved\n",
               text, static_cast<int>(error->request_code));
  return 0;
}
#endif

}  // namespace

void EndWindowOnXErrors(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  XSetErrorHandler(NoteXError);
#else
  (void)window;
#endif
}

bool WindowLostToXError() { return g_window_lost.load(); }

}  // namespace br
