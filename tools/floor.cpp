// The floor the game is measured against: a bare 300 x 150 window surface,
// filled and presented every 25 ms on a fixed schedule with SDL_Delay, so a
// late frame is followed by a short one. With --synth it also runs the
// game's synthesizer (same soundfont, same settings); once Space is pressed
// it plays a click a step and a bell a bar, as a game's metronome does.
// Frames alternate between the palette blue and the back colour, so each
// one changes the window and the first is easy to see from outside.
// With --renderer it presents as the game does where the video driver has no
// window surface (Wayland): a 300 x 150 streaming texture, updated, enlarged
// by whole pixels and presented each frame; --scale N enlarges the window.
//   br_floor [--synth] [--renderer] [--scale N]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "render/palette.h"
#include "sound/fluid/synth_output.h"
#include "sound/midi_catalogue.h"

namespace {

constexpr Uint32 kFrameMs = 25;
constexpr int kFramesPerStep = 12;  // about 50 ticks at speed 4

}  // namespace

int main(int argc, char** argv) {
  bool synth = false, renderer = false;
  int scale = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--synth") == 0) synth = true;
    if (std::strcmp(argv[i], "--renderer") == 0) renderer = true;
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::atoi(argv[++i]);
  }
  if (scale < 1 || scale > 8) scale = 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the game asks
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "br_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Beatrecall floor", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 300 * scale, 150 * scale, 0);
  if (window == nullptr) {
    std::fprintf(stderr, "br_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* render = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<Uint32> image(300 * 150);
  if (renderer) {
    render = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (render != nullptr)
      texture = SDL_CreateTexture(render, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  300, 150);
    if (texture == nullptr) {
      std::fprintf(stderr, "br_floor: %s\n", SDL_GetError());
      return 1;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
  std::unique_ptr<br::MidiOutput> midi = std::make_unique<br::SilentMidiOutput>();
  if (synth) midi = br::MakeDefaultMidiOutput();
  midi->Open();
  for (uint32_t program : br::kStartUpPrograms) br::Send(*midi, program);

  bool playing = false;
  Uint32 next = SDL_GetTicks();
  for (uint64_t frame = 1;; ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (e.type == SDL_QUIT) {
        midi->Reset();
        midi->Close();
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (render != nullptr) SDL_DestroyRenderer(render);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_SPACE) playing = true;
    }
    if (playing && frame % kFramesPerStep == 0) {
      const bool bar = frame % (4 * kFramesPerStep) == 0;
      br::Send(*midi, bar ? br::BarBellOff : br::BeatClickOff);
      br::Send(*midi, bar ? br::BarBellOn : br::BeatClickOn(br::kPlainVelocity));
    }
    const br::Rgb c = frame % 2 == 1 ? br::Rgb{0, 0, 128} : br::kBackColour;
    if (renderer) {
      const Uint32 pixel = Uint32{c.r} << 16 | Uint32{c.g} << 8 | c.b;
      for (Uint32& p : image) p = pixel;
      SDL_UpdateTexture(texture, nullptr, image.data(), 300 * 4);
      SDL_SetRenderDrawColor(render, c.r, c.g, c.b, 255);
      SDL_RenderClear(render);
      const SDL_Rect whole{0, 0, 300 * scale, 150 * scale};
      SDL_RenderCopy(render, texture, nullptr, &whole);
      SDL_RenderPresent(render);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window); surface != nullptr) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, c.r, c.g, c.b));
      SDL_UpdateWindowSurface(window);
    }
    next += kFrameMs;
    const Uint32 now = SDL_GetTicks();
    if (static_cast<int32_t>(next - now) > 0) SDL_Delay(next - now);
  }
}
