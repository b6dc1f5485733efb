/*
 * Turns journal entries into lines of text and back, splits a file or a text in memory into lines,
 * and checks a whole journal. FormatJournalLine and ParseJournalLine mirror each other, so a
 * change to a line's form has to go into both. CheckJournal takes lines from JournalLines::Next,
 * hands them to ParseJournalLine one at a time and stops at the first error. The parsers give a
 * reason in `why` without a place; CheckJournal puts the name and line number before it.
 */
#include "app/record/journal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/record/decimal_text.h"

namespace br {
namespace {

// Bytes asked of the file per refill. Next refills only while at most kJournalLineLimit bytes are
// waiting, so buffer_ holds no more than 1 MiB + 64 KiB.
constexpr size_t kChunk = 64 * 1024;
constexpr char kHexDigits[] = "0123456789abcdef";

// A piece of a line as a message shows it: bounded, control bytes made visible.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string s = "'";
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    s.push_back(c < 0x20 || c == 0x7f ? '?' : text[i]);
  }
  if (text.size() > kShown) s += "...";
  s += "'";
  return s;
}

const char* KeyName(Key key) {
  switch (key) {
    case Key::Space: return "space";
    case Key::F: return "f";
    case Key::J: return "j";
  }
  return "?";
}

// -1 for anything else, upper-case digits too, so a byte has a single accepted spelling: the one
// kHexDigits writes.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of the file, two lower-case hex digits each; "-" for none, so
// that every token of a line has at least one character.
std::string HexBytes(std::string_view bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // Through unsigned char, because a plain char may be signed and a negative c >> 4 would index
    // before the table. Byte 0xa7 gives index 10, 'a', then 7, '7'.
    const auto c = static_cast<unsigned char>(ch);
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 15]);
  }
  return out;
}

bool ParseHexBytes(std::string_view hex, std::string& bytes, std::string& why) {
  bytes.clear();
  if (hex == "-") return true;
  if (hex.empty() || hex.size() % 2 != 0) {
    why = "file bytes need an even number of hex digits, or '-' for none";
    return false;
  }
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      why = "file bytes " + Quoted(hex.substr(i, 2)) + " are not lower-case hex";
      return false;
    }
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// A reason is the rest of its line: kept as it is except %, control bytes
// and DEL, which become %XX, so any text comes back exactly.
std::string EscapeReason(std::string_view reason) {
  std::string out;
  for (char ch : reason) {
    const auto c = static_cast<unsigned char>(ch);
    // Newline and CR are among these bytes: a raw newline would split the entry in two, and Next
    // would strip a CR at the end. '%' is escaped because it marks an escape: "50%" and a newline
    // become "50%25%0a".
    if (c < 0x20 || c == 0x7f || c == '%') {
      out.push_back('%');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool UnescapeReason(std::string_view text, std::string& reason, std::string& why) {
  reason.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      why = "control character in a reason (written as %XX)";
      return false;
    }
    if (c != '%') {
      reason.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: in "%0a" i + 2 is 2, the last index. For "%0" hi is
    // -1, which makes lo -1 too, so the one test below covers a short text and either bad digit.
    const int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
    if (lo < 0) {
      why = "'%' in a reason must start two lower-case hex digits";
      return false;
    }
    reason.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string FormatFile(const HiScoreFileRead& file) {
  switch (file.status) {
    case HiScoreFileRead::Status::Missing: return "missing";
    case HiScoreFileRead::Status::Read: return "bytes " + HexBytes(file.bytes);
    case HiScoreFileRead::Status::Unreadable:
      return file.reason.empty() ? "unreadable" : "unreadable " + EscapeReason(file.reason);
  }
  return "?";
}

bool ParseFile(std::string_view text, HiScoreFileRead& file, std::string& why) {
  file = HiScoreFileRead{};
  if (text == "missing") return true;
  if (text.rfind("bytes ", 0) == 0) {
    file.status = HiScoreFileRead::Status::Read;
    return ParseHexBytes(text.substr(6), file.bytes, why);
  }
  if (text == "unreadable") {
    file.status = HiScoreFileRead::Status::Unreadable;
    return true;
  }
  if (text.rfind("unreadable ", 0) == 0) {
    file.status = HiScoreFileRead::Status::Unreadable;
    return UnescapeReason(text.substr(11), file.reason, why);
  }
  why = "the best list must be 'missing', 'bytes HEX' or 'unreadable REASON', got " + Quoted(text);
  return false;
}

// Decimal digits only: no sign, no blank, no fraction.
bool ParseCount(std::string_view word, std::string_view token, uint32_t lowest, uint32_t highest,
                uint32_t& value, std::string& why) {
  uint64_t v = 0;
  bool ok = !token.empty();
  for (char c : token) {
    if (c < '0' || c > '9') ok = false;
    if (!ok) break;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Ends the loop once the value passes highest, so v cannot wrap however many digits follow:
    // with highest 1000, "10010" stops at 1001 and the last 0 is not added. Leading zeros pass:
    // "007" is 7.
    if (v > highest) ok = false;
  }
  if (!ok || v < lowest) {
    why = std::string(word) + " needs a whole number from " + std::to_string(lowest) + " to " +
          std::to_string(highest) + ", got " + Quoted(token);
    return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

std::string Decimal(uint32_t value) {
  char buf[16];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, ec == std::errc() ? end : buf);
}

bool ParseFlag(std::string_view word, std::string_view token, bool& flag, std::string& why) {
  if (token == "0" || token == "1") {
    flag = token == "1";
    return true;
  }
  why = std::string(word) + " takes 0 or 1, got " + Quoted(token);
  return false;
}

// Written as the shortest decimal that reads back as the same double.
std::string FormatRandom(double value) { return ShortestDecimal(value); }

bool ParseRandom(std::string_view token, double& value, std::string& why) {
  // Decimal only: the reader would take "inf" and "nan" too.
  bool decimal = !token.empty();
  for (char c : token)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
      decimal = false;
  if (!decimal || ParseDecimal(token, value) != DecimalRead::Ok || !(value >= 0.0 && value < 1.0)) {
    why = "random needs a decimal number in [0, 1), got " + Quoted(token);
    return false;
  }
  return true;
}

}  // namespace

std::string FormatJournalLine(const JournalEntry& e) {
  switch (e.kind) {
    case JournalKind::Tick: return "tick " + Decimal(e.tick);
    case JournalKind::Pump: return e.flag ? "pump 1" : "pump 0";
    case JournalKind::Key: return std::string("key ") + KeyName(e.key) + (e.flag ? " 1" : " 0");
    case JournalKind::Random: return "random " + FormatRandom(e.random);
    case JournalKind::Read: return "read " + FormatFile(e.file);
    case JournalKind::Compose: return "compose " + FormatFile(e.file);
    case JournalKind::Save: return e.flag ? "save 1" : "save 0";
    case JournalKind::Repeat: return "repeat " + Decimal(e.count);
    case JournalKind::End: return "end";
  }
  return "?";
}

bool ParseJournalLine(std::string_view line, JournalEntry& e, std::string& why) {
  // Starts from the defaults, since CheckJournal reuses one entry for its lines and a `tick` must
  // not keep the flag of a `pump` before it. After a failure e may be half filled: kind is set
  // before the value is read.
  e = JournalEntry{};
  // Splits at the first blank only, so a reason may contain blanks. A second blank becomes part of
  // the value, and the count, flag and number readers refuse it.
  const size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  const bool has_rest = space != std::string_view::npos;
  const std::string_view rest = has_rest ? line.substr(space + 1) : std::string_view();
  if (word == "end") {
    e.kind = JournalKind::End;
    if (has_rest) why = "end takes nothing after it";
    return !has_rest;
  }
  if (!has_rest) {
    // A bare word outside this list falls through to the unknown-line message at the bottom. A new
    // kind with a value must be named here and in the chain below.
    if (word == "tick" || word == "pump" || word == "key" || word == "random" || word == "read" ||
        word == "compose" || word == "save" || word == "repeat") {
      why = std::string(word) + " needs a value";
      return false;
    }
  } else if (word == "tick") {
    e.kind = JournalKind::Tick;
    return ParseCount(word, rest, 0, std::numeric_limits<uint32_t>::max(), e.tick, why);
  } else if (word == "repeat") {
    e.kind = JournalKind::Repeat;
    return ParseCount(word, rest, 1, kJournalRepeatLimit, e.count, why);
  } else if (word == "pump" || word == "save") {
    e.kind = word == "pump" ? JournalKind::Pump : JournalKind::Save;
    return ParseFlag(word, rest, e.flag, why);
  } else if (word == "key") {
    e.kind = JournalKind::Key;
    const size_t gap = rest.find(' ');
    const std::string_view name = rest.substr(0, gap);
    if (name == "space") {
      e.key = Key::Space;
    } else if (name == "f") {
      e.key = Key::F;
    } else if (name == "j") {
      e.key = Key::J;
    } else {
      why = "unknown key " + Quoted(name) + " (space, f or j)";
      return false;
    }
    if (gap == std::string_view::npos) {
      why = "key needs 0 or 1 after its name";
      return false;
    }
    return ParseFlag(word, rest.substr(gap + 1), e.flag, why);
  } else if (word == "random") {
    e.kind = JournalKind::Random;
    return ParseRandom(rest, e.random, why);
  } else if (word == "read" || word == "compose") {
    e.kind = word == "read" ? JournalKind::Read : JournalKind::Compose;
    return ParseFile(rest, e.file, why);
  }
  why = "unknown line " + Quoted(line) +
        " (tick, pump, key, random, read, compose, save, repeat or end)";
  return false;
}

std::string DescribeRequest(JournalKind kind, Key key) {
  switch (kind) {
    case JournalKind::Tick: return "a tick read";
    case JournalKind::Pump: return "an event pump";
    case JournalKind::Key: return std::string("a read of key ") + KeyName(key);
    case JournalKind::Random: return "a random number";
    case JournalKind::Read: return "a read of the best list";
    case JournalKind::Compose:
    case JournalKind::Save: return "a save of the best list";
    case JournalKind::Repeat: return "a repeat";
    case JournalKind::End: return "nothing more (the session ended)";
  }
  return "?";
}

// Drops the bytes already given, moves the rest to the front and reads one chunk behind them. The
// bytes may move, so earlier views and pointers into buffer_ are dead afterwards, and data_ and
// size_ are set again even when nothing was read. False means the end of the file or an error;
// Next tells them apart with ferror.
bool JournalLines::Refill() {
  buffer_.erase(0, pos_);
  pos_ = 0;
  const size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  const size_t n = std::fread(buffer_.data() + old, 1, kChunk, file_);
  buffer_.resize(old + n);
  data_ = buffer_.data();
  size_ = buffer_.size();
  return n > 0;
}

// Refills until a newline turns up; a line that spans refills is scanned again from its start. A
// view into a file's buffer holds until the next call, a view into memory as long as the caller's
// text. End and ReadError leave number_ as it was.
JournalLines::Got JournalLines::Next(std::string_view& line) {
  for (;;) {
    const char* begin = data_ + pos_;
    const size_t left = size_ - pos_;
    const void* newline = left > 0 ? std::memchr(begin, '\n', left) : nullptr;
    if (newline != nullptr) {
      size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
      pos_ += length + 1;
      ++number_;
      if (length > kJournalLineLimit) return Got::TooLong;
      if (length > 0 && begin[length - 1] == '\r') --length;
      line = std::string_view(begin, length);
      return Got::Line;
    }
    // Gives up without waiting for the newline, which is what bounds buffer_. Exactly
    // kJournalLineLimit bytes may still wait, since the next byte can be their newline.
    if (left > kJournalLineLimit) {
      ++number_;
      return Got::TooLong;
    }
    if (file_ != nullptr && Refill()) continue;
    // Tested before the leftover bytes, so that a line cut short by a read error is not taken for
    // a session that stopped mid-write.
    if (file_ != nullptr && std::ferror(file_) != 0) return Got::ReadError;
    if (left == 0) return Got::End;
    ++number_;
    // data_ again, not begin: the refill that brought nothing may still have moved the buffer.
    line = std::string_view(data_ + pos_, left);
    pos_ = size_;
    return Got::Incomplete;
  }
}

// Needs a reader at its start, because the first line must be the header. The reader only moves
// forward, so the check uses it up. On false, summary holds what was found before the error.
bool CheckJournal(JournalLines& lines, std::string_view name, JournalSummary& summary,
                  std::string& error) {
  summary = JournalSummary{};
  const std::string place = std::string(name) + ":";
  auto at = [&](size_t number) { return place + std::to_string(number) + ": "; };

  std::string_view line;
  JournalLines::Got got = lines.Next(line);
  if (got != JournalLines::Got::Line) {
    error = got == JournalLines::Got::ReadError ? place + " cannot be read"
            : got == JournalLines::Got::TooLong
                ? at(1) + "not a journal: the first line is too long"
                : place + " no complete first line: nothing to replay";
    return false;
  }
  if (line != kJournalHeader) {
    error =
        line.rfind("beatrecall-journal ", 0) == 0
            ? at(1) + "journal format " + Quoted(line.substr(19)) + "; this build reads '" +
                  std::string(kJournalHeader) + "'"
            : at(1) + "not a journal: the first line is not '" + std::string(kJournalHeader) + "'";
    return false;
  }
  summary.last_line = 1;

  size_t end_line = 0;
  // Counts repeat lines as well, but a repeat is refused below 2, so the first two counted are
  // real answers. After a tick and a pump a repeat is good, and so is another repeat right after
  // it, as a run longer than kJournalRepeatLimit needs.
  size_t answers = 0;
  JournalEntry entry;
  std::string why;
  for (;;) {
    got = lines.Next(line);
    const size_t number = lines.Number();
    if (got == JournalLines::Got::End) return true;
    if (got == JournalLines::Got::ReadError) {
      error = place + " cannot be read after line " + std::to_string(summary.last_line);
      return false;
    }
    if (got == JournalLines::Got::TooLong) {
      error = at(number) + "line longer than " + std::to_string(kJournalLineLimit) + " bytes";
      return false;
    }
    // Comes before the Incomplete test, so even a few stray bytes after the end line make the
    // journal malformed.
    if (end_line != 0) {
      error = at(number) + "a line after the end line (line " + std::to_string(end_line) + ")";
      return false;
    }
    // A session that stopped mid-write leaves a last line without its newline.
    if (got == JournalLines::Got::Incomplete) {
      // The fragment is not parsed and last_line stays at the line before it; even "end" without
      // its newline does not set has_end.
      summary.incomplete = true;
      return true;
    }
    if (!ParseJournalLine(line, entry, why)) {
      error = at(number) + why;
      return false;
    }
    if (entry.kind == JournalKind::Repeat && answers < 2) {
      error = at(number) + "repeat needs two answers before it";
      return false;
    }
    summary.last_line = number;
    if (entry.kind == JournalKind::End) {
      end_line = number;
      summary.has_end = true;
    } else {
      ++answers;
    }
  }
}

}  // namespace br
