// A text's lines, without their newlines: traces, journals and stderr read
// line by line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace br::test {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace br::test
