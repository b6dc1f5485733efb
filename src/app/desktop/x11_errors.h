// The X server's errors about the game's window. Xlib's own handler prints
// a block of lines and exits at once; another client that destroys the
// window makes every later request fail that way.
#pragma once

struct SDL_Window;

namespace br {

// From here on an X error ends the window: one line says so, the first
// time, and WindowLostToXError turns true, so that the game shuts down in
// order as for a close. Does nothing off X11.
void EndWindowOnXErrors(SDL_Window* window);

bool WindowLostToXError();

}  // namespace br
