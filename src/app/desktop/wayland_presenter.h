// The picture on native Wayland without GL: the image enlarged into
// wl_shm buffers of the game's own, attached to SDL's surface. A frame commits
// only the rows that changed; an unchanged one commits nothing.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace br {

class WindowPresenter;

// Null, with why set, where the window is not a Wayland one or the
// compositor offers no shared memory.
std::unique_ptr<WindowPresenter> MakeWaylandPresenter(SDL_Window* window, int scale,
                                                      std::string& why);

}  // namespace br
