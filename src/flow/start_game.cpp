/*
 * Takes the menu's mode through set-up and one whole game.
 */
#include "flow/start_game.h"

#include "flow/play_loop.h"
#include "game/setup.h"
#include "game/trace_events.h"

namespace br {

Task<> StartGame(GameState& g, HiScoreTable& hi, Host& host, uint8_t ModeIndex) {
  TraceStart(host, ModeIndex);
  // Must precede PlayGame, whose wipe at once reads Clock and Speed.
  SetUpGame(g, host, ModeIndex);
  co_await PlayGame(g, hi, host);
}

}  // namespace br
