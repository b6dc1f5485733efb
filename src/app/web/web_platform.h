// The game in a browser page: the image on a canvas element, the three keys
// from the page's keyboard events, the synthesizer in an AudioWorklet and the
// best list in the page's storage. The page's JavaScript (page/) does the
// browser's side; this is the game's side of the same calls.
//
// The page's own loop steps the game (web_main.cpp): each step runs the
// screens to their next wait, the pump shows the image, and the step returns
// to the browser until the rest this platform worked out ends or a key comes.
// A worker that blocks would need shared memory, which a page served by a
// plain local server (no cross-origin isolation headers) does not get.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/platform.h"
#include "game/random.h"
#include "render/image.h"
#include "sound/midi_output.h"

namespace br {

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(std::unique_ptr<MidiOutput> midi);

  void AttachImage(const Image& image) override;
  uint32_t TickCount() override;
  bool PumpEvents(int32_t ms_left) override;
  bool KeyDown(Key key) override;
  // The output given at construction, for the host.
  MidiOutput& Midi() { return *midi_; }
  double Random() override { return random_.Next(); }
  void Reseed() override;
  HiScoreFileRead ReadHiScoreFile() override;
  // Under the lock TakeHiScoreLock asked for, which it lets go.
  bool SaveHiScoreFile(const HiScoreComposer& compose) override;
  // Asks the page for the lock of every tab of the game: never held at once,
  // so the host waits for the page to grant it.
  bool TakeHiScoreLock() override;

  // The rest the last pump asked for: the performance.now() time to wake at
  // (sooner at a key event), or a negative value for none. Taken once.
  double TakeRest();

 private:
  void Show(const Image& image, bool presented);

  std::unique_ptr<MidiOutput> midi_;
  AttachedImage image_;
  double rest_until_ = -1;
  std::vector<uint32_t> on_canvas_;  // the pixels the canvas shows
  double origin_ms_ = 0;
  uint64_t last_tick_ = 0;  // the count TickCount last returned, not wrapped
  UniformRandom random_;
};

// The page's synthesizer: each message goes to the AudioWorklet as it comes
// once a key or a click has started the sound; before that only the settings
// a later note needs (programs, controllers) are kept, in order, for the start.
class PageMidiOutput final : public MidiOutput {
 public:
  void Open() override;
  void ShortMsg(uint32_t message) override;
  void Reset() override;
  void Close() override;
};

}  // namespace br
