// A platform around another that writes every answer the game gets to a
// journal (one line each, see journal.h) and passes every call on. A live
// session runs on it for --record, and for --trace, where it hands the game a
// recording MIDI output instead of the real one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "game/platform.h"
#include "game/trace.h"

namespace br {

struct JournalEntry;

class RecordingPlatform final : public Platform {
 public:
  // Writes the journal's first line at once. journal null: nothing is
  // recorded.
  RecordingPlatform(Platform& inner, Trace* journal);

  void AttachImage(const Image& image) override { inner_.AttachImage(image); }
  uint32_t TickCount() override;
  bool PumpEvents(int32_t ms_left) override;
  bool KeyDown(Key key) override;
  double Random() override;
  // Nothing to record: every number drawn after it is in the journal.
  void Reseed() override { inner_.Reseed(); }
  HiScoreFileRead ReadHiScoreFile() override;
  // The file as the save found it, then the save's result.
  bool SaveHiScoreFile(const HiScoreComposer& compose) override;
  // The page's lock wait is no input of the game's: not recorded.
  bool TakeHiScoreLock() override { return inner_.TakeHiScoreLock(); }

  // The last line, written at shut-down.
  void End();

 private:
  void Record(const JournalEntry& entry);
  void Write(std::string line);
  // Writes the repeats held back, and the first half of a pair.
  void WriteHeld();

  Platform& inner_;
  Trace* const journal_;

  // A busy wait asks the same two questions over and over and gets the same
  // answers: such a run is written once and then "repeat N".
  std::string older_, last_;  // the last two answers, as lines
  int answers_ = 0;           // how many of those two there are yet
  uint32_t repeats_ = 0;      // pairs held back
  bool half_ = false;         // the first line of one more pair held back
  std::chrono::steady_clock::time_point written_{};
};

}  // namespace br
