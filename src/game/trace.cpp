#include "game/trace.h"

#include <cmath>
#include <cstdio>

namespace br {

std::string FormatReal(double value) {
  char buf[64];
  const bool whole = value == std::floor(value) && std::fabs(value) < 1e15;
  std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.4f", value);
  std::string s(buf);
  if (!whole) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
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
