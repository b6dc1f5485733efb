// The journal of a real session: every answer the platform gave the game, one
// line each, in the order the game asked. Recorded by RecordingPlatform,
// played back by JournalPlatform; the format is described in docs/replay.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/platform.h"

namespace br {

inline constexpr std::string_view kJournalHeader = "beatrecall-journal 1";
// Longer lines are malformed, so a damaged file cannot make a line eat memory.
inline constexpr size_t kJournalLineLimit = 1 << 20;
// The most pairs one `repeat` line stands for, so that a replay's work is
// bounded by the journal's length. Real sessions repeat a pair a few times
// in a row at most (7, docs/replay.md has the figures), and the recorder
// writes a longer run as several lines.
inline constexpr uint32_t kJournalRepeatLimit = 1000;

// One answer, named after what the game asked for.
enum class JournalKind : uint8_t {
  Tick,     // TickCount: tick
  Pump,     // PumpEvents: flag is the close request
  Key,      // KeyDown(key): flag
  Random,   // Random: random
  Read,     // ReadHiScoreFile: file
  Compose,  // what SaveHiScoreFile handed its composer: file
  Save,     // SaveHiScoreFile's result: flag
  Repeat,   // the two answers before it come `count` more times
  End,      // the session ended by shut-down; the last line
};

struct JournalEntry {
  JournalKind kind = JournalKind::End;
  uint32_t tick = 0;
  bool flag = false;
  Key key = Key::Space;
  double random = 0;
  uint32_t count = 0;
  HiScoreFileRead file{};
};

// The line for an entry, without its newline.
std::string FormatJournalLine(const JournalEntry& entry);

// Parses one line without its newline; false with the reason (no place).
bool ParseJournalLine(std::string_view line, JournalEntry& entry, std::string& why);

// "a key read of f", "a tick read": what the game asked for, for messages.
std::string DescribeRequest(JournalKind kind, Key key = Key::Space);

// The lines of a journal read as a stream, from a file or from memory, in
// pieces of bounded size whatever the length of the journal.
class JournalLines {
 public:
  explicit JournalLines(std::FILE* file) : file_(file) {}
  explicit JournalLines(std::string_view text) : data_(text.data()), size_(text.size()) {}

  enum class Got : uint8_t {
    Line,        // a whole line, its newline (and a CR before it) taken off
    Incomplete,  // the last bytes of the input, not ended by a newline
    TooLong,     // a line past kJournalLineLimit
    End,         // nothing more
    ReadError,   // the file could not be read on
  };
  Got Next(std::string_view& line);
  // The number of the line Next gave last, from 1.
  size_t Number() const { return number_; }

 private:
  bool Refill();

  std::FILE* file_ = nullptr;
  std::string buffer_;  // file mode: what has been read and not yet given
  const char* data_ = nullptr;
  size_t size_ = 0, pos_ = 0;
  std::string long_line_;  // a line that spans refills
  size_t number_ = 0;
};

// What the checking pass found in a journal that can be replayed.
struct JournalSummary {
  size_t last_line = 0;     // number of the last complete line
  bool has_end = false;     // the end line is there
  bool incomplete = false;  // a last line without its newline follows last_line
};

// Reads the whole journal once. A malformed one gives false and one line
// "NAME:LINE: what is wrong" (or "NAME: ..." when no line is to blame).
bool CheckJournal(JournalLines& lines, std::string_view name, JournalSummary& summary,
                  std::string& error);

}  // namespace br
