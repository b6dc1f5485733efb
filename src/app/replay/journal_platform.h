// The platform of a journal's replay: every answer comes from the journal of
// a real session, in order, so the game does again exactly what it did. The
// best list too comes from the journal; no file is read or written, and
// frames go to files as in a scripted replay.
#pragma once

#include <cstdint>
#include <string>

#include "app/replay/frame_files.h"
#include "app/record/journal.h"
#include "game/platform.h"

namespace br {

// Exit statuses of a replay that the journal could not carry to its end.
inline constexpr int kJournalCutShort = 3;    // no end line: the session did not shut down
inline constexpr int kJournalOtherBuild = 4;  // the game asked for another answer

// Thrown by the platform when the journal has no answer for the game; it
// unwinds the run, whose trace then ends at the game's last event before it.
struct JournalStop {
  int status;
  std::string message;  // one line, naming the journal and the line
};

class JournalPlatform final : public Platform {
 public:
  using FrameWriter = FrameFiles::Writer;

  // lines from the journal's start; summary from CheckJournal of the same
  // journal; name for messages.
  JournalPlatform(JournalLines& lines, std::string name, const JournalSummary& summary);

  void WriteFramesTo(std::string dir, FrameWriter writer) {
    frames_.WriteTo(std::move(dir), std::move(writer));
  }

  void AttachImage(const Image& image) override { frames_.Attach(image); }
  uint32_t TickCount() override { return Take(JournalKind::Tick).tick; }
  // Shows the attached image if it changed, as the session's window did.
  bool PumpEvents(int32_t) override {
    frames_.Pump();
    return Take(JournalKind::Pump).flag;
  }
  bool KeyDown(Key key) override { return Take(JournalKind::Key, key).flag; }
  double Random() override { return Take(JournalKind::Random).random; }
  // Every number drawn is in the journal.
  void Reseed() override {}
  HiScoreFileRead ReadHiScoreFile() override { return Take(JournalKind::Read).file; }
  // Hands the composer what the session's save found, writes nothing, and
  // gives the session's result.
  bool SaveHiScoreFile(const HiScoreComposer& compose) override;

  // Called when the program has shut down: throws unless the journal ends
  // there too.
  void Finish();

  uint64_t FramesShown() const { return frames_.Shown(); }
  const std::string& FrameFailure() const { return frames_.Failure(); }

 private:
  // Reads the next entry into next_, unless it is there already.
  void Peek();
  const JournalEntry& Take(JournalKind kind, Key key = Key::Space);
  [[noreturn]] void Stop(const std::string& asked);

  JournalLines& lines_;
  const std::string name_;
  const JournalSummary summary_;
  JournalEntry next_;
  size_t next_line_ = 0;
  bool peeked_ = false;
  bool exhausted_ = false;  // no more complete lines
  JournalEntry taken_;
  // The last two answers, which a repeat line gives again.
  JournalEntry older_, last_;
  uint64_t repeat_left_ = 0;  // answers still to give from them
  FrameFiles frames_;
};

}  // namespace br
