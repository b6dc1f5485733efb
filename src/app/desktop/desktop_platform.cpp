#include "app/desktop/desktop_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktop/display_wait.h"
#include "app/desktop/key_map.h"
#include "app/desktop/time_slice.h"
#include "app/desktop/window_icon.h"
#include "app/desktop/x11_window_hints.h"
#include "render/image.h"
#include "render/palette.h"

namespace br {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longer than a frame's work, so that it is done in one slice, at scale 8 too.
constexpr std::chrono::microseconds kTimeSlice{500};

// A rest ends early for any event of the display, so it may be long: between
// the key reads of a Space wait, a frame's time (a key press ends it at once).
constexpr milliseconds kKeyWaitRest{25};

[[noreturn]] void NoWindow(const char* why) {
  std::fprintf(stderr, "beatrecall: cannot open the game window: %s\n", why);
  SDL_Quit();
  std::exit(1);
}

// When no display answers, SDL quietly picks a driver that shows nothing;
// a game nobody can see is no game, unless that driver was asked for.
bool ShowsNothingUnasked(const char* driver) {
  if (driver == nullptr) return true;
  bool shows_nothing = false;
  for (const char* name : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, name) == 0) shows_nothing = true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return shows_nothing && (asked == nullptr || SDL_strcasestr(asked, driver) == nullptr);
}

// One image row widened to width pixels, each pixel repeated S times; a
// constant S lets the compiler unroll and vectorise the copies.
template <int S>
void WidenRow(const uint32_t* in, uint32_t* out, int width) {
  const int whole = width / S;
  for (int x = 0; x < whole; ++x)
    for (int k = 0; k < S; ++k) out[x * S + k] = in[x];
  for (int x = whole * S; x < width; ++x) out[x] = in[x / S];  // a block cut by the window's edge
}

using RowWidener = void (*)(const uint32_t*, uint32_t*, int);
constexpr std::array<RowWidener, kMaxScale> kWideners = {
    WidenRow<1>, WidenRow<2>, WidenRow<3>, WidenRow<4>,
    WidenRow<5>, WidenRow<6>, WidenRow<7>, WidenRow<8>,
};

// Each image pixel becomes a scale x scale block: a row is widened once,
// then copied down for the rows of its block. Only the part that fits in
// width x height is written.
void ScaleInto(const Image& image, int scale, uint32_t* out, int out_pitch_bytes, int width,
               int height) {
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const RowWidener widen = kWideners[static_cast<size_t>(scale - 1)];
  for (int y = 0; y < height; y += scale) {
    auto* row = reinterpret_cast<uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * out_pitch_bytes);
    widen(&image.pixels[static_cast<size_t>((y / scale) * Image::kWidth)], row, width);
    for (int dy = 1; dy < scale && y + dy < height; ++dy)
      std::memcpy(bytes + static_cast<ptrdiff_t>(y + dy) * out_pitch_bytes, row, row_bytes);
  }
}

void SetIcon(SDL_Window* window) {
  std::array<uint32_t, kIconSize * kIconSize> argb = WindowIconArgb();
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      argb.data(), kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // the game runs as well without its icon
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

int FitScale(int usable_width, int usable_height) {
  // N x 300 <= width / 2 and N x 150 <= height / 2.
  const int fits = std::min(usable_width / (2 * Image::kWidth), usable_height / (2 * Image::kHeight));
  return std::clamp(fits, 1, kMaxScale);
}

DesktopPlatform::DesktopPlatform(std::unique_ptr<MidiOutput> midi, DesktopSettings settings)
    : scale_(settings.scale),
      origin_(Clock::now()),
      midi_(std::move(midi)),
      score_path_(std::move(settings.score_path)),
      keys_by_(settings.keys_by_position ? KeysBy::Position : KeysBy::Letter) {
  if (midi_ == nullptr) midi_ = std::make_unique<SilentMidiOutput>();

  // The name that sound servers and desktops show for the game.
  SDL_SetHint(SDL_HINT_APP_NAME, "Beatrecall");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Beatrecall");
  // The soundfont loads while the window opens and the fonts are read.
  midi_->Prepare();
  // On a busy machine the frame's wake-up then runs at once, not after some
  // other program's slice; the loading thread, started before, keeps the
  // usual slices. Where the kernel cannot, frames are made up by the pacer.
  AskForShortTimeSlices(kTimeSlice);

  // A plain window surface: a GL-backed one costs ten times the memory,
  // some thirty threads and a millisecond a frame for a 300 x 150 picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) NoWindow(SDL_GetError());
  if (ShowsNothingUnasked(SDL_GetCurrentVideoDriver()))
    NoWindow("no desktop display to show it on (is DISPLAY or WAYLAND_DISPLAY set?)");

  window_ = SDL_CreateWindow("Beatrecall", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             Image::kWidth, Image::kHeight, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) NoWindow(SDL_GetError());
  // Sized before it is shown, for the display it opened on, and centred there
  // again as SDL centres a new window.
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (scale_ == kAutoScale) {
    SDL_Rect usable{};
    scale_ = SDL_GetDisplayUsableBounds(display, &usable) == 0 ? FitScale(usable.w, usable.h) : 1;
  }
  scale_ = std::clamp(scale_, 1, kMaxScale);
  if (scale_ != 1) {
    SDL_SetWindowSize(window_, Image::kWidth * scale_, Image::kHeight * scale_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  SetIcon(window_);
  AskForMoveAndCloseOnly(window_);
  SDL_ShowWindow(window_);

  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) NoWindow(SDL_GetError());
  SDL_FillRect(surface, nullptr,
               SDL_MapRGB(surface->format, kBackColour.r, kBackColour.g, kBackColour.b));
  SDL_UpdateWindowSurface(window_);

  display_wait_ = std::make_unique<DisplayWait>(window_);

  // Keys are read by the places of their letters, never as text; the mouse
  // is not used.
  PlaceGameKeys();
  SDL_StopTextInput();
  SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
  SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
}

DesktopPlatform::~DesktopPlatform() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void DesktopPlatform::AttachImage(const Image& image) {
  image_ = &image;
  repaint_ = true;  // the window shows the image from the next pump on
}

uint32_t DesktopPlatform::TickCount() {
  last_tick_ = static_cast<uint64_t>(
      std::chrono::duration_cast<milliseconds>(Clock::now() - origin_).count());
  return static_cast<uint32_t>(last_tick_);
}

bool DesktopPlatform::PumpEvents(int32_t ms_left) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  if (close_requested_) return true;

  if (image_ != nullptr && (repaint_ || image_->version != shown_version_)) {
    Show(*image_);
  } else if (repaint_) {
    SDL_UpdateWindowSurface(window_);  // nothing attached: the surface still holds the back colour
  }
  repaint_ = false;

  Rest(ms_left);
  return close_requested_;
}

bool DesktopPlatform::KeyDown(Key key) {
  SDL_PumpEvents();
  TakeKeyEvents();
  const auto k = static_cast<size_t>(key);
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  const bool down = state[key_places_[k]] != 0 || pressed_since_read_[k];
  pressed_since_read_[k] = false;
  return down;
}

// The attached image goes out with the next pump, at the start of the frame's
// wait: on a busy machine the display's reply can take milliseconds, which
// inside the wait are made up by the frame pacer, and inside the frame's work
// would slow the music.
void DesktopPlatform::Present(const Image& image) {
  if (&image != image_) Show(image);
}

void DesktopPlatform::Reseed() {
  random_.Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void DesktopPlatform::Show(const Image& image) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const bool lock = SDL_MUSTLOCK(surface);
  if (lock && SDL_LockSurface(surface) != 0) return;
  // A window manager that ignores the size hints may give the window another
  // size: copy only what fits, and show the back colour around it.
  const int width = std::min(surface->w, Image::kWidth * scale_);
  const int height = std::min(surface->h, Image::kHeight * scale_);
  if (surface->w != Image::kWidth * scale_ || surface->h != Image::kHeight * scale_)
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, kBackColour.r, kBackColour.g, kBackColour.b));
  // The image is 0x00RRGGBB per pixel, which SDL calls RGB888, as X11's
  // usual 24-bit visual is: then it is enlarged straight into the window.
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    ScaleInto(image, scale_, static_cast<uint32_t*>(surface->pixels), surface->pitch, width, height);
  } else {
    scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    ScaleInto(image, scale_, scaled_.data(), width * 4, width, height);
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, scaled_.data(), width * 4,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (lock) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
  if (&image == image_) shown_version_ = image.version;
}

void DesktopPlatform::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close_requested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        repaint_ = true;
      break;
    case SDL_KEYDOWN:
      NoteKeyEvent(event);
      break;
    case SDL_KEYMAPCHANGED:
      PlaceGameKeys();
      break;
    default:
      break;
  }
}

void DesktopPlatform::NoteKeyEvent(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return;
  for (size_t k = 0; k < key_places_.size(); ++k)
    if (event.key.keysym.scancode == key_places_[k]) pressed_since_read_[k] = true;
}

void DesktopPlatform::PlaceGameKeys() {
  const KeyPlaces places = PlaceKeys(SDL_GetKeyFromScancode, keys_by_);
  std::copy(places.begin(), places.end(), key_places_.begin());
}

// Only key events leave the queue here; window events wait for PumpEvents,
// the one place where a close request may end the program.
void DesktopPlatform::TakeKeyEvents() {
  SDL_Event events[32];
  int n;
  while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP)) > 0)
    for (int i = 0; i < n; ++i) NoteKeyEvent(events[i]);
}

// Rests so that a wait does not keep a core busy, yet ends on time: inside
// WaitMs the end of the wait is the millisecond boundary at the last tick read
// plus ms_left, and it blocks on the display's events until then. An event
// ends the rest early, for the next pump to handle. It does not spin: a
// wake-up that comes after the boundary but within its millisecond reads the
// same tick, so the frames keep to the millisecond grid, and one that comes a
// whole tick late is made up by the next frame (FramePacer). Between the key
// reads of a Space wait (ms_left < 0) it rests until an event comes, a frame
// at most.
void DesktopPlatform::Rest(int32_t ms_left) {
  if (ms_left < 0) {
    display_wait_->Until(Clock::now() + kKeyWaitRest);
    return;
  }
  if (ms_left == 0) return;
  const Clock::time_point end = origin_ + milliseconds(last_tick_ + static_cast<uint64_t>(ms_left));
  while (Clock::now() < end)
    if (display_wait_->Until(end)) return;
}

}  // namespace br
