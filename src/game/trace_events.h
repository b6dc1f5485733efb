// The game's own lines of a replay trace. Each does nothing without a trace.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/host.h"
#include "game/judge.h"

namespace br {

void TraceStart(Host& host, uint8_t mode);
void TraceStage(Host& host, const GameState& g);
// distance < 0: the step had no waiting note.
void TraceJudge(Host& host, int32_t n, int32_t distance, Outcome outcome);
void TracePassed(Host& host, int32_t c);
void TraceFrame(Host& host, const GameState& g);
// rank < 0: no place taken.
void TraceGameOver(Host& host, int32_t score, int32_t level, int rank);
void TraceLoad(Host& host);
void TraceSave(Host& host);

}  // namespace br
