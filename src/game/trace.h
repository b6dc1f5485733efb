// The journal of a scripted run: one event a line. The desktop game has none.
#pragma once

#include <string>
#include <string_view>

namespace br {

class Trace {
 public:
  virtual ~Trace() = default;
  virtual void Line(std::string_view line) = 0;
};

// Collects the lines in memory (tests) or passes them on.
class StringTrace final : public Trace {
 public:
  void Line(std::string_view line) override {
    text_.append(line);
    text_.push_back('\n');
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Numbers as the trace writes them: a whole value as an integer, any other in
// fixed notation with at most 4 decimals and no trailing zeros.
std::string FormatReal(double value);
// The same, appended to `out` (a trace line being put together).
void AppendReal(std::string& out, double value);

// A text as a JSON string (UTF-8 kept, quote and backslash escaped).
std::string FormatJsonString(std::string_view text);
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace br
