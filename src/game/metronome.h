// The metronome of the play loop: bell, clicks, count-in chords and the end
// of a sounding hit note, all at step boundaries.
#pragma once

#include "game/game_state.h"
#include "sound/midi_output.h"

namespace br {

// Sends what the frame's Clock (before its advance) calls for.
void SoundMetronome(GameState& g, MidiOutput& midi);

}  // namespace br
