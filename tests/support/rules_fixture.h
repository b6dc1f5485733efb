// A game state wired to the fake platform, for the tests of the game rules.
#pragma once

#include <string>

#include "game/game_state.h"
#include "game/host.h"
#include "support/fake_platform.h"

namespace br::test {

struct RulesFixture {
  FakePlatform platform;
  NullCanvas canvas;
  Host host{platform, canvas, platform.midi, nullptr};
  GameState g;
};

// A table's entries as digits, index 0 first: "10100".
template <typename T>
std::string Digits(const StepTable<T>& table) {
  std::string s;
  for (int64_t i = 0; i < table.Size(); ++i) s += std::to_string(table[i]);
  return s;
}

}  // namespace br::test
