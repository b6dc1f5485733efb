#include "app/desktop/window_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/desktop/scaled_rows.h"
#include "app/desktop/wayland_presenter.h"
#include "render/image.h"
#include "render/palette.h"

namespace br {
namespace {

// The cheapest way where it exists: no GL, a few threads less, and on X11 a
// shared-memory image the server copies straight to the screen.
class SurfacePresenter final : public WindowPresenter {
 public:
  SurfacePresenter(SDL_Window* window, int scale) : window_(window), scale_(scale) {}

  void Show(const Image& image) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    if (ShowChangedRows(surface, image)) return;
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock && SDL_LockSurface(surface) != 0) return;
    // A window manager that ignores the size hints may give the window another
    // size: copy only what fits, and show the back colour around it.
    const int width = std::min(surface->w, Image::kWidth * scale_);
    const int height = std::min(surface->h, Image::kHeight * scale_);
    if (surface->w != Image::kWidth * scale_ || surface->h != Image::kHeight * scale_)
      Fill(surface);
    // The image is 0x00RRGGBB per pixel, which SDL calls RGB888, as X11's
    // usual 24-bit visual is: then it is enlarged straight into the window.
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      ScaleInto(image, scale_, static_cast<uint32_t*>(surface->pixels), surface->pitch, width,
                height);
    } else {
      scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
      ScaleInto(image, scale_, scaled_.data(), width * 4, width, height);
      SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, scaled_.data(), width * 4,
                        surface->format->format, surface->pixels, surface->pitch);
    }
    if (lock) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    Remember(surface, image);
  }

  void ShowBackColour() override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    Fill(surface);
    SDL_UpdateWindowSurface(window_);
    Forget();
  }

  void Forget() override { shown_.clear(); }

 private:
  static void Fill(SDL_Surface* surface) {
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, kBackColour.r, kBackColour.g, kBackColour.b));
  }

  // What the surface holds, when it is the image in its own format at its
  // own size: then only the rows that changed since are copied and sent.
  void Remember(SDL_Surface* surface, const Image& image) {
    const bool plain = surface->format->format == SDL_PIXELFORMAT_RGB888 &&
                       surface->w == Image::kWidth * scale_ &&
                       surface->h == Image::kHeight * scale_ && !SDL_MUSTLOCK(surface);
    if (!plain) {
      Forget();
      return;
    }
    shown_ = image.pixels;
    surface_ = surface;
  }

  // True when the surface already held the rest of the image.
  bool ShowChangedRows(SDL_Surface* surface, const Image& image) {
    if (shown_.empty() || surface != surface_ || surface->w != Image::kWidth * scale_ ||
        surface->h != Image::kHeight * scale_)
      return false;
    const std::optional<RowSpan> changed = ChangedRows(image, shown_);
    if (!changed) return true;
    const int first = changed->first, last = changed->last;
    const size_t row = Image::kWidth;
    ScaleInto(image, scale_, static_cast<uint32_t*>(surface->pixels), surface->pitch, surface->w,
              (last + 1) * scale_, first * scale_);
    std::memcpy(&shown_[first * row], &image.pixels[first * row],
                static_cast<size_t>(last - first + 1) * row * sizeof(uint32_t));
    const SDL_Rect band{0, first * scale_, surface->w, (last - first + 1) * scale_};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    return true;
  }

  SDL_Window* window_;
  int scale_;
  std::vector<uint32_t> scaled_;  // the enlarged image, for a surface not in the image's format
  std::vector<uint32_t> shown_;   // empty: the surface's content is not known
  SDL_Surface* surface_ = nullptr;
};

// The image goes up at its own size, 180 kB a frame whatever the scale, and
// the renderer enlarges it by whole pixels (nearest, never smoothed).
class TexturePresenter final : public WindowPresenter {
 public:
  TexturePresenter(SDL_Renderer* renderer, SDL_Texture* texture, int scale)
      : renderer_(renderer), texture_(texture), scale_(scale) {}
  ~TexturePresenter() override {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  void Show(const Image& image) override {
    SDL_UpdateTexture(texture_, nullptr, image.pixels.data(), Image::kWidth * 4);
    Clear();
    const SDL_Rect whole{0, 0, Image::kWidth * scale_, Image::kHeight * scale_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &whole);
    SDL_RenderPresent(renderer_);
  }

  void ShowBackColour() override {
    Clear();
    SDL_RenderPresent(renderer_);
  }

  // Each present redraws the whole window from the texture.
  void Forget() override {}

 private:
  void Clear() {
    SDL_SetRenderDrawColor(renderer_, kBackColour.r, kBackColour.g, kBackColour.b, 255);
    SDL_RenderClear(renderer_);
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  int scale_;
};

std::string Reason(const char* fallback) {
  const char* sdl = SDL_GetError();
  return sdl != nullptr && *sdl != '\0' ? std::string(sdl) : std::string(fallback);
}

}  // namespace

std::unique_ptr<WindowPresenter> WindowPresenter::Make(SDL_Window* window, int scale,
                                                       std::string& why) {
  // Wayland has no window surface in SDL 2; the picture goes up in shared
  // memory buffers of the game's own rather than through GL.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && std::string_view(driver) == "wayland") {
    std::string no_shm;
    if (auto presenter = MakeWaylandPresenter(window, scale, no_shm)) return presenter;
  }
  SDL_ClearError();
  if (SDL_GetWindowSurface(window) != nullptr)
    return std::make_unique<SurfacePresenter>(window, scale);
  const std::string no_surface = Reason("no window surface");

  // No vsync: the game keeps its own 25 ms grid, and a present must not wait
  // for the compositor's next frame.
  SDL_ClearError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    why = "no way to draw in it: " + no_surface + "; no renderer: " +
          Reason("no renderer for this display");
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_STREAMING, Image::kWidth,
                                           Image::kHeight);
  if (texture == nullptr) {
    why = "no texture for the picture: " + Reason("the renderer made none");
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return std::make_unique<TexturePresenter>(renderer, texture, scale);
}

}  // namespace br
