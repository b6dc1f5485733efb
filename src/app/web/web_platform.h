// The game in a browser page: the image on a canvas element, the three keys
// from the page's keyboard events, the synthesizer in an AudioWorklet and the
// best list in the page's storage. The page's JavaScript (page/) does the
// browser's side; this is the game's side of the same calls.
//
// The game's loops wait inside the core, so the page sleeps there through
// ASYNCIFY: a rest returns to the browser's event loop and resumes the loop
// at its deadline or at a key event. A worker that blocks would need shared
// memory, which a page served by a plain local server (no cross-origin
// isolation headers) does not get.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/platform.h"
#include "game/random.h"
#include "sound/midi_output.h"

namespace br {

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(std::unique_ptr<MidiOutput> midi);

  void AttachImage(const Image& image) override;
  uint32_t TickCount() override;
  bool PumpEvents(int32_t ms_left) override;
  bool KeyDown(Key key) override;
  void Present(const Image& image) override;
  MidiOutput& Midi() override { return *midi_; }
  double Random() override { return random_.Next(); }
  void Reseed() override;
  HiScoreFileRead ReadHiScoreFile() override;
  bool SaveHiScoreFile(const HiScoreComposer& compose) override;

 private:
  void Show(const Image& image, bool presented);
  void Rest(int32_t ms_left);

  std::unique_ptr<MidiOutput> midi_;
  const Image* image_ = nullptr;
  uint64_t shown_version_ = 0;
  bool present_pending_ = false;  // the attached image was presented since it was last shown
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
