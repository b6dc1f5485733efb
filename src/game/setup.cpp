#include "game/setup.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/internal_error.h"
#include "game/stage.h"

namespace br {
namespace {

struct ModeSettings {
  uint8_t Density;
  uint8_t IsInputMode;
};

// Indexed by ModeIndex: recall easy, recall hard, input. Phase starts at
// IsInputMode: recall stages open with listening, the input mode always plays.
constexpr std::array<ModeSettings, 3> kModes = {{{2, 0}, {1, 0}, {1, 1}}};

constexpr int kPreFilledBars = 4;

}  // namespace

std::string MakeBar(GameState& g, Host& host) {
  const int density = g.Density;
  // The last step that may hold a note: 3 with every step eligible, 2 with
  // only steps 0 and 2.
  const int last_eligible = (kStepsPerBar - 1) - (kStepsPerBar - 1) % density;
  std::string bar;
  bool has_note = false;
  for (int i = 0; i < kStepsPerBar; ++i) {
    int v = 0;
    if (i % density == 0) {
      // The draw is made even when the note is then forced, so every bar
      // takes the same number of draws.
      const double r = host.platform.Random();
      v = 2.0 * r >= 1.0 ? 1 : 0;
      if (!has_note && i == last_eligible) v = 1;
    }
    if (v == 1) has_note = true;
    bar.push_back(v == 1 ? '1' : '0');
  }
  return bar;
}

void SetUpGame(GameState& g, Host& host, uint8_t ModeIndex) {
  if (ModeIndex >= kModes.size()) {
    InternalError("no game mode %u", static_cast<unsigned>(ModeIndex));
  }
  g.Density = kModes[ModeIndex].Density;
  g.IsInputMode = kModes[ModeIndex].IsInputMode;
  g.Phase = g.IsInputMode;

  g.Pattern.assign(1, '0');
  g.Speed = 4;
  g.StepTicks = 51;
  g.Stage = 0;
  g.Score = 0;
  g.Life = 480.0f;
  g.SlotBase = 0;
  // Combo, Flash and HitNoteAge carry over from the previous game.

  if (g.IsInputMode) {
    for (int i = 0; i < kPreFilledBars; ++i) g.Pattern += MakeBar(g, host);
  }
  NextStage(g, host, kAdvancePattern, kResizeTables);
}

}  // namespace br
