#include "app/desktop/desktop_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/desktop/display_wait.h"
#include "app/desktop/key_map.h"
#include "app/desktop/time_slice.h"
#include "app/desktop/window_icon.h"
#include "app/desktop/window_presenter.h"
#include "app/desktop/x11_errors.h"
#include "app/desktop/x11_window_hints.h"
#include "render/image.h"

namespace br {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longer than a frame's work, so that it is done in one slice, at scale 8 too.
constexpr std::chrono::microseconds kTimeSlice{500};

// A rest ends early for any event of the display, so it may be long: between
// the key reads of a Space wait, a frame's time (a key press ends it at once).
constexpr milliseconds kKeyWaitRest{25};

// SDL's reason may be empty (a driver that fails without saying why).
[[noreturn]] void NoWindow(const char* why, const char* otherwise) {
  std::fprintf(stderr, "beatrecall: cannot open the game window: %s\n",
               why != nullptr && *why != '\0' ? why : otherwise);
  SDL_Quit();
  std::exit(1);
}

constexpr const char* kNoDisplay =
    "no desktop display to show it on (is DISPLAY or WAYLAND_DISPLAY set?)";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Without any display to connect to, SDL would still try each of its back
// ends, and libwayland prints a line of its own when it finds no runtime
// folder; the player gets the game's line alone. A driver asked for by name
// (the console's kmsdrm, say) is still tried.
bool NoDisplayToTry() {
  return !Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") &&
         !Set("WAYLAND_SOCKET");
}

// The window's class on X11 and app_id on Wayland, which desktops match with
// beatrecall.desktop for the dock's icon: SDL 2.26 takes them from these
// variables, else from the executable's name, which a wrapper or a rename
// changes. A player's own setting is kept.
void NameTheWindowClass() {
  setenv("SDL_VIDEO_X11_WMCLASS", "beatrecall", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "beatrecall", 0);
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

  // Every hint and variable is set while the game has one thread: Prepare
  // starts the synthesizer's loader and SDL's audio threads, and a setenv
  // beside their getenv calls crashed the game at start now and then.
  // The name that sound servers and desktops show for the game.
  SDL_SetHint(SDL_HINT_APP_NAME, "Beatrecall");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Beatrecall");
  // A plain window surface where the driver has one: SDL's GL-backed stand-in
  // costs ten times the memory, some thirty threads and a millisecond a frame
  // for a 300 x 150 picture. Where it has none, WindowPresenter draws through
  // a renderer of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  NameTheWindowClass();

  // The soundfont loads while the window opens and the fonts are read.
  midi_->Prepare();
  // On a busy machine the frame's wake-up then runs at once, not after some
  // other program's slice; the loading thread, started before, keeps the
  // usual slices. Where the kernel cannot, frames are made up by the pacer.
  AskForShortTimeSlices(kTimeSlice);

  if (NoDisplayToTry()) NoWindow(kNoDisplay, kNoDisplay);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) NoWindow(SDL_GetError(), "SDL found no video driver to use");
  if (ShowsNothingUnasked(SDL_GetCurrentVideoDriver())) NoWindow(kNoDisplay, kNoDisplay);

  window_ = SDL_CreateWindow("Beatrecall", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             Image::kWidth, Image::kHeight, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) NoWindow(SDL_GetError(), "the display refused a window");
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
  std::string why;
  presenter_ = WindowPresenter::Make(window_, scale_, why);
  if (presenter_ == nullptr) NoWindow(why.c_str(), "no way to draw in it");
  SetIcon(window_);
  AskForMoveAndCloseOnly(window_);
  SDL_ShowWindow(window_);
  presenter_->ShowBackColour();

  display_wait_ = std::make_unique<DisplayWait>(window_);
  EndWindowOnXErrors(window_);

  // Keys are read by the places of their letters, never as text; the mouse
  // is not used.
  PlaceGameKeys();
  SDL_StopTextInput();
  SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
  SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
}

DesktopPlatform::~DesktopPlatform() {
  // Every request about a window that is gone fails again, and SDL's quit
  // puts Xlib's exiting handler back first: the connection closes with the
  // process instead.
  if (WindowLostToXError()) return;
  presenter_.reset();  // its renderer goes before the window
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void DesktopPlatform::AttachImage(const Image& image) {
  image_.Attach(image);  // the window shows it from the next pump on
}

uint32_t DesktopPlatform::TickCount() {
  last_tick_ = static_cast<uint64_t>(
      std::chrono::duration_cast<milliseconds>(Clock::now() - origin_).count());
  return static_cast<uint32_t>(last_tick_);
}

bool DesktopPlatform::PumpEvents(int32_t ms_left) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  // A window another client destroyed ends the game as a close does.
  if (WindowLostToXError()) close_requested_ = true;
  if (close_requested_) return true;

  // The attached image goes out here, at the start of the frame's wait: on a
  // busy machine the display's reply can take milliseconds, which inside the
  // wait are made up by the frame pacer, and inside the frame's work would
  // slow the music.
  if (repaint_) presenter_->Forget();
  if (const Image* due = image_.Due(repaint_)) {
    presenter_->Show(*due);
  } else if (repaint_ && image_.Get() == nullptr) {
    presenter_->ShowBackColour();  // nothing attached yet
  }
  repaint_ = false;

  Rest(ms_left);
  if (WindowLostToXError()) close_requested_ = true;
  return close_requested_;
}

bool DesktopPlatform::KeyDown(Key key) {
  // SDL's key state changes only with events of the display: with none
  // waiting, a pump (some microseconds, six times a frame) would leave it
  // as it is.
  if (display_wait_->Pending()) SDL_PumpEvents();
  TakeKeyEvents();
  const auto k = static_cast<size_t>(key);
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  const bool down = state[key_places_[k]] != 0 || pressed_since_read_[k];
  pressed_since_read_[k] = false;
  return down;
}

void DesktopPlatform::ShowNow(const Image& image) { presenter_->Show(image); }

void DesktopPlatform::Reseed() {
  random_.Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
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
