/*
 * Each question goes to the inner platform first, and its answer is turned into a journal line by
 * Record before the game gets it. Record folds a run of alternating answers into a count, holding
 * lines back in repeats_ and half_. WriteHeld must therefore run before any other line is written,
 * or the journal would lose its order.
 */
#include "app/record/recording_platform.h"

#include <utility>

#include "app/record/journal.h"

namespace br {

RecordingPlatform::RecordingPlatform(Platform& inner, Trace* journal)
    : inner_(inner), journal_(journal) {
  if (journal_ != nullptr) journal_->Line(kJournalHeader);
}

namespace {

// Held-back repeats are written at least this often, so that the journal's
// file, flushed once a second, is never more than about a second behind.
constexpr std::chrono::milliseconds kHoldAtMost{100};

}  // namespace

// Answers A B A B A B C are written as A, B, "repeat 2", C: the third answer equals older_ and
// sets half_, the fourth equals last_ and completes a pair. Held answers leave older_ and last_
// alone, so they keep describing the pair being repeated.
void RecordingPlatform::Record(const JournalEntry& entry) {
  if (journal_ == nullptr) return;
  std::string line = FormatJournalLine(entry);
  const bool first_half = !half_ && answers_ == 2 && line == older_;
  const bool second_half = half_ && line == last_;
  if (first_half || second_half) {
    half_ = first_half;
    if (second_half) ++repeats_;
    // The time is checked only when another repeated answer arrives; no timer writes the held
    // lines.
    if (repeats_ == kJournalRepeatLimit ||
        std::chrono::steady_clock::now() - written_ >= kHoldAtMost)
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

// Whole pairs go out before the odd half, the order in which they were answered. After A B A, with
// C next, this writes the held A and leaves B, A as the last two, so that Record then shifts in C
// correctly.
void RecordingPlatform::WriteHeld() {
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
  const uint32_t tick = inner_.TickCount();
  Record({.kind = JournalKind::Tick, .tick = tick});
  return tick;
}

bool RecordingPlatform::PumpEvents(int32_t ms_left) {
  const bool close = inner_.PumpEvents(ms_left);
  Record({.kind = JournalKind::Pump, .flag = close});
  return close;
}

bool RecordingPlatform::KeyDown(Key key) {
  const bool down = inner_.KeyDown(key);
  Record({.kind = JournalKind::Key, .flag = down, .key = key});
  return down;
}

double RecordingPlatform::Random() {
  const double random = inner_.Random();
  Record({.kind = JournalKind::Random, .random = random});
  return random;
}

HiScoreFileRead RecordingPlatform::ReadHiScoreFile() {
  HiScoreFileRead file = inner_.ReadHiScoreFile();
  Record({.kind = JournalKind::Read, .file = file});
  return file;
}

// The composer is wrapped so that each file it is handed is recorded before it runs. The journal
// thus has one Compose entry per call, however many there are, and then the Save entry, the order
// in which the replay takes them.
bool RecordingPlatform::SaveHiScoreFile(const HiScoreComposer& compose) {
  const bool saved = inner_.SaveHiScoreFile([&](const HiScoreFileRead& current) {
    Record({.kind = JournalKind::Compose, .file = current});
    return compose(current);
  });
  Record({.kind = JournalKind::Save, .flag = saved});
  return saved;
}

void RecordingPlatform::End() {
  if (journal_ == nullptr) return;
  // Repeats still held back must come before the end line.
  WriteHeld();
  Write(FormatJournalLine({.kind = JournalKind::End}));
}

}  // namespace br
