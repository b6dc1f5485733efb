// The game on a Linux desktop: one SDL2 window showing the canvas image, the
// three keys read where the layout in use has their letters (key_map.h), and
// the MIDI output given at start.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/window_scale.h"
#include "game/platform.h"
#include "game/random.h"
#include "render/image.h"
#include "sound/midi_output.h"
#include "store/hiscore_file.h"

struct SDL_Window;
union SDL_Event;

namespace br {

class DisplayWait;
enum class KeysBy : uint8_t;
class WindowPresenter;

struct DesktopSettings {
  // Each pixel of the image shown as a scale x scale block, 1 to kMaxScale;
  // kAutoScale picks it from the display with FitScale.
  int scale = 1;
  // The best-list file that ReadHiScoreFile and SaveHiScoreFile use.
  std::string score_path = kHiScoreFileName;
  // F and J at their US places whatever the layout types there.
  bool keys_by_position = false;
};

// The largest scale, 1 to kMaxScale, whose window fits in half the width and
// half the height of a display's usable area; 1 when none does.
int FitScale(int usable_width, int usable_height);

class DesktopPlatform final : public Platform {
 public:
  // Opens the window: caption "Beatrecall", a fixed client area of 300 x 150
  // times the scale, in the back colour. Without a usable display there is no
  // game: prints one line on stderr and exits with status 1. A null midi
  // plays silently.
  explicit DesktopPlatform(std::unique_ptr<MidiOutput> midi, DesktopSettings settings = {});
  ~DesktopPlatform() override;
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  void AttachImage(const Image& image) override;
  uint32_t TickCount() override;
  bool PumpEvents(int32_t ms_left) override;
  bool KeyDown(Key key) override;
  // The output given at construction, for the host.
  MidiOutput& Midi() { return *midi_; }
  // Shows an image that is not the attached one now (the window tests).
  void ShowNow(const Image& image);
  int Scale() const { return scale_; }
  double Random() override { return random_.Next(); }
  void Reseed() override;
  HiScoreFileRead ReadHiScoreFile() override { return ReadHiScoreFileAt(score_path_); }
  bool SaveHiScoreFile(const HiScoreComposer& compose) override {
    return SaveHiScoreFileAt(score_path_, compose);
  }

 private:
  void Handle(const SDL_Event& event);
  void NoteKeyEvent(const SDL_Event& event);
  void TakeKeyEvents();
  // Again whenever SDL reports a new keymap.
  void PlaceGameKeys();
  void Rest(int32_t ms_left);

  SDL_Window* window_ = nullptr;
  int scale_ = 1;
  std::unique_ptr<WindowPresenter> presenter_;
  AttachedImage image_;
  bool repaint_ = false;
  bool close_requested_ = false;
  // A non-repeat press seen since the key was last read, so a tap that
  // starts and ends between two reads still counts once.
  bool pressed_since_read_[kKeyCount] = {};
  std::chrono::steady_clock::time_point origin_;
  uint64_t last_tick_ = 0;  // the count TickCount last returned, not wrapped
  std::unique_ptr<DisplayWait> display_wait_;
  UniformRandom random_;
  std::unique_ptr<MidiOutput> midi_;
  const std::string score_path_;
  const KeysBy keys_by_;
  std::array<int, kKeyCount> key_places_{};  // the SDL_Scancode read for each Key
};

}  // namespace br
