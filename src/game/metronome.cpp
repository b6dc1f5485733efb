#include "game/metronome.h"

#include <cstdint>
#include <cstdlib>

#include "sound/midi_catalogue.h"

namespace br {
namespace {

// True in the one frame that reaches or passes the tick `ticks_before_zero`
// ticks ahead of step 0 (the count-in chords).
bool IsFrameOfTick(const GameState& g, int32_t ticks_before_zero) {
  const int32_t d = g.Clock + ticks_before_zero;
  return -static_cast<int32_t>(g.Speed) < d && d <= 0;
}

// The hit note sounds until the first boundary at which it is older than
// half a step; with none sounding the off is sent anyway, which is harmless.
void EndHitNote(GameState& g, MidiOutput& midi) {
  if (g.HitNoteAge == 0 || g.HitNoteAge > (g.StepTicks + g.Speed) / 2.0) {
    Send(midi, HitNoteOff);
    g.HitNoteAge = 0;
  }
}

}  // namespace

void SoundMetronome(GameState& g, MidiOutput& midi) {
  const int32_t t = g.StepTicks;
  const int32_t r = std::abs(g.Clock % t);
  const int32_t s = g.Clock / t;
  if (r >= g.Speed) return;  // not the boundary frame of step s
  if (s % 4 == 0) {
    Send(midi, BarBellOff);
    Send(midi, BarBellOn);
    EndHitNote(g, midi);
    if (IsFrameOfTick(g, 8 * t)) Send(midi, CountInLowChord);
  } else {
    Send(midi, BeatClickOff);
    Send(midi, BeatClickOn(s % 2 == 0 ? kAccentVelocity : kPlainVelocity));
    EndHitNote(g, midi);
    if (IsFrameOfTick(g, 2 * t)) Send(midi, CountInHighChord);
  }
}

}  // namespace br
