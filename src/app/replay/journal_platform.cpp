/*
 * Answers the game from the journal through one entry of look-ahead: Peek loads next_ and expands
 * repeat lines, and Take hands the entry out if its kind, and for a key its key, is what the game
 * asked for. Otherwise Stop throws a JournalStop that tells a journal cut short from one that
 * disagrees with the game. Finish makes the last check, once the program has ended.
 */
#include "app/replay/journal_platform.h"

#include <utility>

namespace br {
namespace {

std::string Shown(const JournalEntry& entry) {
  std::string line = FormatJournalLine(entry);
  constexpr size_t kShown = 60;
  if (line.size() > kShown) line = line.substr(0, kShown) + "...";
  return "'" + line + "'";
}

}  // namespace

JournalPlatform::JournalPlatform(JournalLines& lines, std::string name,
                                 const JournalSummary& summary)
    : lines_(lines), name_(std::move(name)), summary_(summary) {}

// After A, B and "repeat 2", repeat_left_ becomes 4 and the next four calls that load an entry
// give A, B, A, B. Each takes older_ and then moves it behind last_, so the two swap roles every
// time. next_line_ stays at the repeat line meanwhile, and messages name that line.
void JournalPlatform::Peek() {
  if (peeked_ || exhausted_) return;
  if (repeat_left_ == 0) {
    std::string_view line;
    std::string why;
    if (lines_.Number() == 0) lines_.Next(line);  // the header, checked before
    // The lines past the checked ones are the incomplete last one, if any.
    if (lines_.Number() >= summary_.last_line || lines_.Next(line) != JournalLines::Got::Line) {
      exhausted_ = true;
      return;
    }
    next_line_ = lines_.Number();
    if (!ParseJournalLine(line, next_, why))
      throw JournalStop{
          2, name_ + ":" + std::to_string(next_line_) + ": changed since it was checked: " + why};
    // A count is of pairs, hence the doubling, done in 64 bits so that a large count does not
    // wrap.
    if (next_.kind == JournalKind::Repeat) repeat_left_ = 2 * uint64_t{next_.count};
  }
  if (repeat_left_ > 0) {
    next_ = older_;
    --repeat_left_;
  }
  older_ = std::move(last_);
  last_ = next_;
  peeked_ = true;
}

// The entry moves to taken_, so the returned reference holds only until the next Take. Moving from
// next_ loses nothing for a later repeat, as Peek has put a copy in last_.
const JournalEntry& JournalPlatform::Take(JournalKind kind, Key key) {
  Peek();
  if (exhausted_ || next_.kind != kind || (kind == JournalKind::Key && next_.key != key))
    Stop(DescribeRequest(kind, key));
  peeked_ = false;
  taken_ = std::move(next_);
  return taken_;
}

// Runs the composer once for each Compose entry, as often as the session did. Its result is
// dropped, since nothing is saved; the Save entry supplies the answer.
bool JournalPlatform::SaveHiScoreFile(const HiScoreComposer& compose) {
  for (;;) {
    Peek();
    if (exhausted_ || next_.kind != JournalKind::Compose) break;
    compose(Take(JournalKind::Compose).file);
  }
  return Take(JournalKind::Save).flag;
}

// The end entry is only peeked at, not taken. Any other entry here means that the session asked
// for more than this run did.
void JournalPlatform::Finish() {
  Peek();
  if (exhausted_) Stop(DescribeRequest(JournalKind::End));
  if (next_.kind != JournalKind::End)
    throw JournalStop{kJournalOtherBuild, name_ + ":" + std::to_string(next_line_) +
                                              ": the program ended, the journal goes on with " +
                                              Shown(next_) + " (a journal of another build?)"};
}

void JournalPlatform::Stop(const std::string& asked) {
  // Must be tested first: once the lines have run out, next_ is left over from an earlier answer
  // and says nothing about this request.
  if (exhausted_) {
    const std::string last = std::to_string(summary_.last_line);
    if (summary_.incomplete)
      throw JournalStop{
          kJournalCutShort,
          name_ + ":" + std::to_string(summary_.last_line + 1) +
              ": incomplete last line (the session did not shut down); replayed to line " + last};
    throw JournalStop{kJournalCutShort, name_ + ": no end line after line " + last +
                                            " (the session did not shut down); replayed to there"};
  }
  const std::string where = name_ + ":" + std::to_string(next_line_) + ": ";
  if (next_.kind == JournalKind::End)
    throw JournalStop{kJournalOtherBuild,
                      where + "the game asks for " + asked +
                          " but the session ended here (a journal of another build?)"};
  throw JournalStop{kJournalOtherBuild, where + "the game asks for " + asked +
                                            ", the journal has " + Shown(next_) +
                                            " (a journal of another build?)"};
}

}  // namespace br
