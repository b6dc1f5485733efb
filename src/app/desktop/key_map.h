// Which keys of the keyboard answer as Space, F and J. The game's keys are
// letters, as a player reads them on the keycaps: F and J are the keys that
// type f and j in the layout in use, so on Dvorak the keys labelled F and J,
// not the ones at the US places. A layout that types no Latin f or j
// (Cyrillic, Greek, Hebrew, Arabic) leaves that key at its US place.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <functional>

#include "game/platform.h"

namespace br {

// The layout in use: what each key position types, unshifted, as SDL gives
// it (SDL_GetKeyFromScancode: the letter's code for a letter, the Unicode
// code point for any other character).
using Layout = std::function<SDL_Keycode(SDL_Scancode)>;

// The key position read for each Key, indexed by Key.
using KeyPlaces = std::array<SDL_Scancode, kKeyCount>;

enum class KeysBy : uint8_t {
  Letter,    // the keys that type space, f and j
  Position,  // the places of Space, F and J on a US keyboard, on any layout
};

// Called when the window opens and again whenever the layout changes.
KeyPlaces PlaceKeys(const Layout& layout, KeysBy by);

}  // namespace br
