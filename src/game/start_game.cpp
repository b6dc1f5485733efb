/*
 * Runs one game, tracing its start first because the set-up already writes a stage line.
 */
#include "game/start_game.h"

#include "game/play_loop.h"
#include "game/setup.h"
#include "game/trace_events.h"

namespace br {

void StartGame(GameState& g, Host& host, uint8_t ModeIndex) {
  TraceStart(host, ModeIndex);
  SetUpGame(g, host, ModeIndex);
  PlayGame(g, host);
}

}  // namespace br
