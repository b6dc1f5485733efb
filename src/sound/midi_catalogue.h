// Every message the game sends, by name.
#pragma once

#include <array>
#include <cstdint>

#include "sound/midi_output.h"

namespace br {

// Program changes sent once at start-up, in this order.
inline constexpr uint32_t DrumProgram = 0x0001C9;   // channel 10, program 1
inline constexpr uint32_t ChordProgram = 0x000BC1;  // channel 2, vibraphone
inline constexpr uint32_t HitProgram = 0x0023C0;    // channel 1, fretless bass
inline constexpr std::array<uint32_t, 3> kStartUpPrograms = {DrumProgram, ChordProgram,
                                                             HitProgram};

// Metronome on the percussion channel: note 34 the bell, note 33 the click.
inline constexpr uint32_t BarBellOff = 0x002289;
inline constexpr uint32_t BarBellOn = 0x642299;
inline constexpr uint32_t BeatClickOff = 0x002189;
inline constexpr uint8_t kAccentVelocity = 120;
inline constexpr uint8_t kPlainVelocity = 100;
// The one message whose value depends on the moment: the click's velocity.
constexpr uint32_t BeatClickOn(uint8_t velocity) { return 8601u + 65536u * velocity; }

// The hit note on channel 1.
inline constexpr uint32_t HitNoteOn = 0x7F3090;
inline constexpr uint32_t HitNoteOff = 0x003080;

// Count-in chords on channel 2: both notes off, then both on, upper note first.
inline constexpr std::array<uint32_t, 4> CountInLowChord = {0x004581, 0x004081, 0x3C4591,
                                                            0x3C4091};
inline constexpr std::array<uint32_t, 4> CountInHighChord = {0x005181, 0x004C81, 0x645191,
                                                             0x644C91};

inline void Send(MidiOutput& out, uint32_t message) { out.ShortMsg(message); }
inline void Send(MidiOutput& out, const std::array<uint32_t, 4>& chord) {
  for (uint32_t m : chord) out.ShortMsg(m);
}

}  // namespace br
