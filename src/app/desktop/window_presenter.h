// How the image reaches the game's window: enlarged straight into SDL's
// window surface where the video driver has one (X11); on Wayland, whose
// driver in SDL 2 has no software surface, into shared-memory buffers of the
// game's own; else drawn by SDL's renderer from a streaming texture of the
// image's own size.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace br {

struct Image;

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;

  // The way for this window, made while it is still hidden (a renderer may
  // have to make the window again with GL); each pixel of the image is shown
  // as a scale x scale block. Null, with why set, when there is none.
  static std::unique_ptr<WindowPresenter> Make(SDL_Window* window, int scale, std::string& why);

  // The image, enlarged, in the window's top left corner; the back colour
  // where the window is bigger than that (a manager that ignored the size).
  virtual void Show(const Image& image) = 0;

  // The whole window in the back colour, before any image is attached.
  virtual void ShowBackColour() = 0;

  // The window has lost its picture (exposed, resized): the next Show sends
  // all of it, not only what changed.
  virtual void Forget() = 0;
};

}  // namespace br
