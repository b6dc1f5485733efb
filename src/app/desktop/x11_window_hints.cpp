/*
 * Replaces the window's Motif hints property on X11, so that the manager is asked for moving and
 * closing, with a border, title and menu; in a build without X11 it does nothing.
 */
#include "app/desktop/x11_window_hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace br {

void AskForMoveAndCloseOnly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL fills info only for a caller that has set its version first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;

  // The Motif hints: flags, functions, decorations, input mode, status.
  constexpr long kFunctionsAndDecorations = (1L << 0) | (1L << 1);
  constexpr long kMove = 1L << 2, kClose = 1L << 5;
  constexpr long kBorder = 1L << 1, kTitle = 1L << 3, kMenu = 1L << 4;
  long hints[5] = {kFunctionsAndDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
  Display* display = info.info.x11.display;
  Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  // Xlib takes format 32 data as an array of long, even where long has 64 bits.
  XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(display);
#else
  (void)window;
#endif
}

}  // namespace br
