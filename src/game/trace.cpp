#include "game/trace.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace br {

std::string FormatReal(double value) {
  char buf[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    // Nearly every number of a trace is whole, and below 1e15 it converts
    // exactly, so the integer path writes what "%.0f" would; -0 becomes 0.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
    (void)ec;  // 64 characters hold any int64_t
    return std::string(buf, end);
  }
  std::snprintf(buf, sizeof buf, "%.4f", value);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string FormatJsonString(std::string_view text) {
  std::string out = "\"";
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
  return out;
}

}  // namespace br
