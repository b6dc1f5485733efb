// Window-manager hints that SDL itself does not set.
#pragma once

struct SDL_Window;

namespace br {

// Asks the window manager for a move and close only window: no minimize or
// maximize buttons. Does nothing off X11 or where the manager ignores it.
void AskForMoveAndCloseOnly(SDL_Window* window);

}  // namespace br
