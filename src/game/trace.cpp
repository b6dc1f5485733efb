#include "game/trace.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace br {

void AppendReal(std::string& out, double value) {
  char buf[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    // Nearly every number of a trace is whole, and below 1e15 it converts
    // exactly, so the integer path writes what "%.0f" would; -0 becomes 0.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
    (void)ec;  // 64 characters hold any int64_t
    out.append(buf, end);
    return;
  }
  const int n = std::snprintf(buf, sizeof buf, "%.4f", value);
  std::string_view s(buf, static_cast<size_t>(n));
  while (s.back() == '0') s.remove_suffix(1);
  if (s.back() == '.') s.remove_suffix(1);
  if (s == "-0") s = "0";
  out.append(s);
}

std::string FormatReal(double value) {
  std::string s;
  AppendReal(s, value);
  return s;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out.append(buf);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

std::string FormatJsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

}  // namespace br
