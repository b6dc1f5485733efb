/*
 * Passes each question on to the inner platform, writes the answer to the journal and returns it
 * unchanged; with a null journal it only passes through. Record shortens the journal by folding
 * answers that alternate between the last two lines into "repeat N". Lines held back this way
 * reach the file through WriteHeld, which has to run before anything else is written.
 */
#include "app/replay/recording_platform.h"

#include <utility>

#include "app/replay/journal.h"

namespace br {

RecordingPlatform::RecordingPlatform(Platform& inner, Trace* journal, MidiOutput& midi)
    : inner_(inner), journal_(journal), midi_(midi) {
  if (journal_ != nullptr) journal_->Line(kJournalHeader);
}

namespace {

// Held-back repeats are written at least this often, so that the journal's
// file, flushed once a second, is never more than about a second behind.
constexpr std::chrono::milliseconds kHoldAtMost{100};

}  // namespace

void RecordingPlatform::Record(const JournalEntry& entry) {
  if (journal_ == nullptr) return;
  std::string line = FormatJournalLine(entry);
  // older_ and last_ are the pair A, B. A new A is held as half a repeat, and the B after it
  // completes one: A B A B A B C is written as A, B, repeat 2, C. Until two answers exist there is
  // no pair to match.
  const bool first_half = !half_ && answers_ == 2 && line == older_;
  const bool second_half = half_ && line == last_;
  if (first_half || second_half) {
    half_ = first_half;
    if (second_half) ++repeats_;
    if (repeats_ == UINT32_MAX || std::chrono::steady_clock::now() - written_ >= kHoldAtMost)
      WriteHeld();
    return;
  }
  WriteHeld();
  Write(line);
  older_ = std::move(last_);
  last_ = std::move(line);
  if (answers_ < 2) ++answers_;
}

void RecordingPlatform::Write(std::string line) {
  journal_->Line(line);
  written_ = std::chrono::steady_clock::now();
}

void RecordingPlatform::WriteHeld() {
  // The count goes before the odd half, in the order the answers came: A B A B A C gives A, B,
  // repeat 1, A, C.
  if (repeats_ > 0) Write("repeat " + std::to_string(repeats_));
  repeats_ = 0;
  if (half_) {
    // The pair goes on the other way round: older_, last_ is now B, A.
    Write(older_);
    std::swap(older_, last_);
    half_ = false;
  }
}

uint32_t RecordingPlatform::TickCount() {
  JournalEntry e;
  e.kind = JournalKind::Tick;
  e.tick = inner_.TickCount();
  Record(e);
  return e.tick;
}

bool RecordingPlatform::PumpEvents(int32_t ms_left) {
  JournalEntry e;
  e.kind = JournalKind::Pump;
  e.flag = inner_.PumpEvents(ms_left);
  Record(e);
  return e.flag;
}

bool RecordingPlatform::KeyDown(Key key) {
  JournalEntry e;
  e.kind = JournalKind::Key;
  e.key = key;
  e.flag = inner_.KeyDown(key);
  Record(e);
  return e.flag;
}

double RecordingPlatform::Random() {
  JournalEntry e;
  e.kind = JournalKind::Random;
  e.random = inner_.Random();
  Record(e);
  return e.random;
}

ScoreFileRead RecordingPlatform::ReadScoreFile() {
  JournalEntry e;
  e.kind = JournalKind::Read;
  e.file = inner_.ReadScoreFile();
  Record(e);
  return e.file;
}

bool RecordingPlatform::SaveScoreFile(const ScoreComposer& compose) {
  JournalEntry e;
  e.kind = JournalKind::Compose;
  const bool saved = inner_.SaveScoreFile([&](const ScoreFileRead& current) {
    // Recorded before compose runs, so the file contents it works from precede the save's result
    // in the journal.
    e.file = current;
    Record(e);
    return compose(current);
  });
  // Clears the file contents left by the callback, so that the save entry carries only its flag.
  e = JournalEntry{};
  e.kind = JournalKind::Save;
  e.flag = saved;
  Record(e);
  return saved;
}

void RecordingPlatform::End() {
  if (journal_ == nullptr) return;
  WriteHeld();
  JournalEntry e;
  e.kind = JournalKind::End;
  Write(FormatJournalLine(e));
}

}  // namespace br
