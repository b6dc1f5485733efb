#include "app/desktop/key_map.h"

namespace br {
namespace {

struct GameKey {
  SDL_Keycode types;
  SDL_Scancode us_place;
};

constexpr std::array<GameKey, kKeyCount> kGameKeys = {{
    {SDLK_SPACE, SDL_SCANCODE_SPACE},  // Key::Space
    {SDLK_f, SDL_SCANCODE_F},          // Key::F
    {SDLK_j, SDL_SCANCODE_J},          // Key::J
}};

// The first position that types the key's character, else its US place.
SDL_Scancode PlaceOf(const GameKey& key, const Layout& layout) {
  for (int code = SDL_SCANCODE_A; code < SDL_NUM_SCANCODES; ++code) {
    const auto place = static_cast<SDL_Scancode>(code);
    if (layout(place) == key.types) return place;
  }
  return key.us_place;
}

}  // namespace

KeyPlaces PlaceKeys(const Layout& layout, KeysBy by) {
  KeyPlaces places{};
  for (size_t k = 0; k < kGameKeys.size(); ++k)
    places[k] = by == KeysBy::Position ? kGameKeys[k].us_place : PlaceOf(kGameKeys[k], layout);
  return places;
}

}  // namespace br
