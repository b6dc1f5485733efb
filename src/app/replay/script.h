// The text that drives a scripted run: the clock's start, the numbers the
// random source yields first, the key changes and the moment of the close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform.h"

namespace br {

struct KeyChange {
  uint32_t ms = 0;  // elapsed milliseconds since the program started
  Key key = Key::Space;
  bool down = false;
};

struct Script {
  uint32_t tick = 0;             // what the tick counter reads at elapsed 0
  std::vector<double> randoms;   // each in [0, 1), in the order they are drawn
  std::vector<KeyChange> keys;   // in the order of the script's lines
  uint32_t close_ms = 0;         // the window is asked to close then
};

// Parses a whole script. On a malformed one returns false and sets error to
// one line naming the place, "NAME:LINE: what is wrong".
bool ParseScript(std::string_view text, std::string_view name, Script& script,
                 std::string& error);

// Reads the file, then parses it; an unreadable file is an error too.
bool LoadScript(const std::string& path, Script& script, std::string& error);

}  // namespace br
