// The keys that answer as F and J, as a function of the layout: each layout
// is written as xkb-data's layouts type its three letter rows, unshifted,
// key by key from the US keyboard's Q, A and Z.
#include "app/desktop/key_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace br {
namespace {

struct LayoutRows {
  const char* name;
  std::u32string top, home, bottom;  // from the keys at US Q, A and Z
};

constexpr SDL_Scancode kTop[] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E,
                                 SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
                                 SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O,
                                 SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET};
constexpr SDL_Scancode kHome[] = {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D,
                                  SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
                                  SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
                                  SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE};
constexpr SDL_Scancode kBottom[] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C,
                                    SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N,
                                    SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
                                    SDL_SCANCODE_SLASH};

// What SDL_GetKeyFromScancode gives on that layout: the character's code
// point (SDL's keycode of a letter is its lower-case code), nothing elsewhere.
Layout MakeLayout(const LayoutRows& rows) {
  std::map<SDL_Scancode, SDL_Keycode> types{{SDL_SCANCODE_SPACE, SDLK_SPACE}};
  auto add = [&](const SDL_Scancode* places, size_t n, const std::u32string& row) {
    EXPECT_EQ(row.size(), n) << rows.name;
    for (size_t i = 0; i < n && i < row.size(); ++i)
      types[places[i]] = static_cast<SDL_Keycode>(row[i]);
  };
  add(kTop, std::size(kTop), rows.top);
  add(kHome, std::size(kHome), rows.home);
  add(kBottom, std::size(kBottom), rows.bottom);
  return [types](SDL_Scancode place) {
    const auto it = types.find(place);
    return it == types.end() ? SDLK_UNKNOWN : it->second;
  };
}

TEST(KeyMap, FAndJAreTheKeysThatTypeThemInTheLayoutInUse) {
  struct Case {
    LayoutRows layout;
    SDL_Scancode f, j;  // the US places of the keys that answer
  };
  const Case cases[] = {
      {{"us", U"qwertyuiop[]", U"asdfghjkl;'", U"zxcvbnm,./"}, SDL_SCANCODE_F, SDL_SCANCODE_J},
      {{"fr", U"azertyuiop^$", U"qsdfghjklmù", U"wxcvbn,;:!"}, SDL_SCANCODE_F, SDL_SCANCODE_J},
      {{"de", U"qwertzuiopü+", U"asdfghjklöä", U"yxcvbnm,.-"}, SDL_SCANCODE_F, SDL_SCANCODE_J},
      // The keys labelled F and J sit at US Y and C on Dvorak, at US E and Y on Colemak.
      {{"us dvorak", U"',.pyfgcrl/=", U"aoeuidhtns-", U";qjkxbmwvz"}, SDL_SCANCODE_Y,
       SDL_SCANCODE_C},
      {{"us colemak", U"qwfpgjluy;[]", U"arstdhneio'", U"zxcvbkm,./"}, SDL_SCANCODE_E,
       SDL_SCANCODE_Y},
      // No Latin letters: the US places, as virtual key codes have them there.
      {{"ru", U"йцукенгшщзхъ", U"фывапролджэ", U"ячсмитьбю."}, SDL_SCANCODE_F, SDL_SCANCODE_J},
      {{"gr", U";ςερτυθιοπ[]", U"ασδφγηξκλ΄'", U"ζχψωβνμ,./"}, SDL_SCANCODE_F, SDL_SCANCODE_J},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.name);
    const Layout layout = MakeLayout(c.layout);
    const KeyPlaces by_letter = PlaceKeys(layout, KeysBy::Letter);
    EXPECT_EQ(by_letter[static_cast<size_t>(Key::Space)], SDL_SCANCODE_SPACE);
    EXPECT_EQ(by_letter[static_cast<size_t>(Key::F)], c.f);
    EXPECT_EQ(by_letter[static_cast<size_t>(Key::J)], c.j);
    // --keys-by-position: the US places on any layout.
    EXPECT_EQ(PlaceKeys(layout, KeysBy::Position),
              (KeyPlaces{SDL_SCANCODE_SPACE, SDL_SCANCODE_F, SDL_SCANCODE_J}));
  }
}

// A layout with a Latin f but no j leaves only J at its US place.
TEST(KeyMap, EachLetterFallsBackOnItsOwn) {
  const Layout layout = MakeLayout({"f only", U"qwertyuiop[]", U"asdfghжkl;'", U"zxcvbnm,./"});
  EXPECT_EQ(PlaceKeys(layout, KeysBy::Letter),
            (KeyPlaces{SDL_SCANCODE_SPACE, SDL_SCANCODE_F, SDL_SCANCODE_J}));
  const Layout moved = MakeLayout({"f moved", U"qwfrtyuiop[]", U"asdeghжkl;'", U"zxcvbnm,./"});
  EXPECT_EQ(PlaceKeys(moved, KeysBy::Letter),
            (KeyPlaces{SDL_SCANCODE_SPACE, SDL_SCANCODE_E, SDL_SCANCODE_J}));
}

}  // namespace
}  // namespace br
