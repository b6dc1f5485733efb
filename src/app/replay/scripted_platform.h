// The platform of a replay: a clock that moves only when events are pumped,
// keys and random numbers taken from a script, and frames written to files
// instead of a window. No call ever waits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/replay/frame_files.h"
#include "app/replay/script.h"
#include "game/platform.h"
#include "game/random.h"
#include "store/hiscore_file.h"

namespace br {

class ScriptedPlatform final : public Platform {
 public:
  using FrameWriter = FrameFiles::Writer;

  // The best list is read from and saved to score_path.
  explicit ScriptedPlatform(const Script& script, std::string score_path = kHiScoreFileName);

  // Every later image the window would show is written to DIR/000001.png,
  // DIR/000002.png, ...
  void WriteFramesTo(std::string dir, FrameWriter writer);

  void AttachImage(const Image& image) override { frames_.Attach(image); }
  // (tick + elapsed) mod 2^32.
  uint32_t TickCount() override;
  // Shows the attached image if it changed; one millisecond passes; true
  // from the close time on.
  bool PumpEvents(int32_t ms_left) override;
  bool KeyDown(Key key) override;
  // The script's numbers first, then the program's own generator.
  double Random() override;
  // Seeds the generator from the scripted clock; numbers still queued from the
  // script keep coming first.
  void Reseed() override;
  HiScoreFileRead ReadHiScoreFile() override { return ReadHiScoreFileAt(score_path_); }
  bool SaveHiScoreFile(const HiScoreComposer& compose) override {
    return SaveHiScoreFileAt(score_path_, compose);
  }

  uint64_t Elapsed() const { return elapsed_; }
  uint64_t FramesShown() const { return frames_.Shown(); }
  // The first frame file that could not be written, or empty.
  const std::string& FrameFailure() const { return frames_.Failure(); }

 private:
  // One key's changes sorted by time, equal times in script order, and how far
  // KeyDown has read them.
  struct KeyTrack {
    std::vector<KeyChange> changes;
    size_t next = 0;
    bool down = false;
  };

  const uint32_t tick_;
  const uint64_t close_ms_;
  const std::vector<double> randoms_;
  size_t next_random_ = 0;
  UniformRandom generator_;
  std::array<KeyTrack, kKeyCount> keys_;
  uint64_t elapsed_ = 0;
  const std::string score_path_;
  FrameFiles frames_;
};

}  // namespace br
