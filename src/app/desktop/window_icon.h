// The game's window icon: a pair of beamed notes over four beat dots, 32 x 32
// pixels in the colours of the game's palette.
#pragma once

#include <array>
#include <cstdint>

namespace br {

inline constexpr int kIconSize = 32;

// One palette index (0-15) per pixel, or kIconClear where the icon is see-through.
inline constexpr uint8_t kIconClear = 0xff;
using IconIndices = std::array<uint8_t, kIconSize * kIconSize>;
IconIndices WindowIconIndices();

// The same pixels as 0xAARRGGBB, row after row; see-through pixels are 0.
std::array<uint32_t, kIconSize * kIconSize> WindowIconArgb();

}  // namespace br
