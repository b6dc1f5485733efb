#include "app/replay/script.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "app/record/decimal_text.h"

namespace br {
namespace {

constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();

// A script is read whole before the run. Hand-written and generated ones are
// kilobytes (an hour of play is a few hundred); these bounds stop a runner
// pointed at a device or an endless stream within moments.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;
constexpr size_t kMaxLineBytes = size_t{64} << 10;
constexpr int kMaxSilenceMs = 3000;
// A run plays every millisecond up to the close: a day of play takes the
// runner about two minutes, where 2^32 ms took an hour and wrote 158 GB.
constexpr uint32_t kMaxScriptMs = 24 * 60 * 60 * 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A token as a message shows it: bounded, with control bytes made visible.
std::string Quoted(std::string_view token) {
  constexpr size_t kShown = 40;
  std::string s = "'";
  for (size_t i = 0; i < token.size() && i < kShown; ++i) {
    auto c = static_cast<unsigned char>(token[i]);
    s.push_back(c < 0x20 || c == 0x7f ? '?' : token[i]);
  }
  if (token.size() > kShown) s += "...";
  s += "'";
  return s;
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Decimal digits only: no sign, no blank, no fraction.
std::optional<uint32_t> ParseU32(std::string_view token, std::string& why) {
  uint64_t v = 0;
  if (token.empty()) {
    why = "missing number";
    return std::nullopt;
  }
  for (char c : token) {
    if (c < '0' || c > '9') {
      why = Quoted(token) + " is not a whole number";
      return std::nullopt;
    }
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > kMaxU32) {
      why = "number " + Quoted(token) + " out of range 0 to 4294967295";
      return std::nullopt;
    }
  }
  return static_cast<uint32_t>(v);
}

// A moment of the run, in ms since its start.
std::optional<uint32_t> ParseMs(std::string_view token, std::string& why) {
  const std::optional<uint32_t> ms = ParseU32(token, why);
  if (ms && *ms > kMaxScriptMs) {
    why = "moment " + Quoted(token) + " ms is later than a script may run (" +
          std::to_string(kMaxScriptMs) + " ms, a day)";
    return std::nullopt;
  }
  return ms;
}

std::optional<double> ParseUniform(std::string_view token, std::string& why) {
  double v = 0;
  const DecimalRead read = ParseDecimal(token, v);
  if (read == DecimalRead::NotANumber || std::isnan(v)) {
    why = "rand value " + Quoted(token) + " is not a number";
    return std::nullopt;
  }
  if (read != DecimalRead::Ok || !(v >= 0.0 && v < 1.0)) {
    why = "rand value " + Quoted(token) + " outside [0, 1)";
    return std::nullopt;
  }
  return v;
}

std::optional<Key> ParseKey(std::string_view token, std::string& why) {
  if (token == "space") return Key::Space;
  if (token == "f") return Key::F;
  if (token == "j") return Key::J;
  why = "unknown key " + Quoted(token) + " (space, f or j)";
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(Script& s) : s_(s) {}

  // Returns the problem with the line, or an empty string.
  std::string Line(std::string_view line, size_t number) {
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> t = Tokens(line);
    if (t.empty()) return {};
    std::string why;
    const std::string_view d = t[0];
    if (d == "tick") {
      if (!Count(t, 2, "tick N", why)) return why;
      if (tick_line_) return "duplicate tick (first at line " + std::to_string(tick_line_) + ")";
      auto v = ParseU32(t[1], why);
      if (!v) return why;
      s_.tick = *v;
      tick_line_ = number;
    } else if (d == "rand") {
      if (t.size() < 2) return "rand needs at least one value";
      for (size_t i = 1; i < t.size(); ++i) {
        auto v = ParseUniform(t[i], why);
        if (!v) return why;
        s_.randoms.push_back(*v);
      }
    } else if (d == "down" || d == "up") {
      if (!Count(t, 3, d == "down" ? "down MS KEY" : "up MS KEY", why)) return why;
      auto ms = ParseMs(t[1], why);
      if (!ms) return why;
      auto key = ParseKey(t[2], why);
      if (!key) return why;
      s_.keys.push_back({*ms, *key, d == "down"});
    } else if (d == "close") {
      if (!Count(t, 2, "close MS", why)) return why;
      if (close_line_)
        return "duplicate close (first at line " + std::to_string(close_line_) + ")";
      auto ms = ParseMs(t[1], why);
      if (!ms) return why;
      s_.close_ms = *ms;
      close_line_ = number;
    } else {
      return "unknown directive " + Quoted(d);
    }
    return {};
  }

  bool SawClose() const { return close_line_ != 0; }

 private:
  static bool Count(const std::vector<std::string_view>& t, size_t n, const char* form,
                    std::string& why) {
    if (t.size() < n) {
      why = std::string("missing value: ") + form;
      return false;
    }
    if (t.size() > n) {
      why = "trailing text " + Quoted(t[n]) + " after " + form;
      return false;
    }
    return true;
  }

  Script& s_;
  size_t tick_line_ = 0;
  size_t close_line_ = 0;
};

// Up to kMaxSilenceMs for something to read: 1 when there is, 0 after the
// silence, -1 on error. Node's files under Emscripten have no poll, and a
// read there blocks anyway, so the runner built for Node reads straight on.
int WaitReadable(int fd) {
#ifdef __EMSCRIPTEN__
  (void)fd;
  return 1;
#else
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, kMaxSilenceMs);
#endif
}

}  // namespace

bool ParseScript(std::string_view text, std::string_view name, Script& script,
                 std::string& error) {
  Script parsed;
  Parser parser(parsed);
  size_t number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    std::string why = parser.Line(text.substr(pos, end - pos), number);
    if (!why.empty()) {
      error = std::string(name) + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    pos = end + 1;
  }
  if (!parser.SawClose()) {
    error = std::string(name) + ": no 'close MS' line: the run would never end";
    return false;
  }
  script = std::move(parsed);
  return true;
}

bool LoadScript(const std::string& path, Script& script, std::string& error) {
  // Non-blocking, so that a FIFO opens without waiting for its writer; every
  // read then waits for data a bounded time.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  std::string text;
  size_t line_start = 0, line_number = 1;
  auto line_too_long = [&](size_t end) {
    if (end - line_start <= kMaxLineBytes) return false;
    error = path + ":" + std::to_string(line_number) + ": line longer than " +
            std::to_string(kMaxLineBytes) + " bytes";
    return true;
  };
  bool failed = false;
  // On the heap: the runner built for Node has emscripten's stack, 64 KiB
  // since 3.1.27 (Debian 13's 3.1.69), which a buffer this size overran.
  std::vector<char> buf(size_t{1} << 16);
  while (!failed) {
    const int polled = WaitReadable(fd);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      error = path + ": nothing to read for " + std::to_string(kMaxSilenceMs / 1000) + " seconds";
      failed = true;
      break;
    }
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A directory opens but fails on the first read; so does a bad disk.
    if (n < 0) {
      error = path + ": cannot read: " + std::strerror(errno);
      failed = true;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
      error = path + ": longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      failed = true;
      break;
    }
    const size_t from = text.size();
    text.append(buf.data(), static_cast<size_t>(n));
    for (size_t i = from; i < text.size() && !failed; ++i) {
      if (text[i] != '\n') continue;
      failed = line_too_long(i);
      line_start = i + 1;
      ++line_number;
    }
    failed = failed || line_too_long(text.size());
  }
  close(fd);
  if (failed) return false;
  return ParseScript(text, path, script, error);
}

}  // namespace br
