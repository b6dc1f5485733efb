// The game's window icon: a pair of beamed notes over four beat dots, 32 x 32
// pixels in the colours of the game's palette.
#pragma once

#include <array>
#include <cstdint>

namespace br {

inline constexpr int kIconSize = 32;

// The same pixels as 0xAARRGGBB, row after row; see-through pixels are 0.
std::array<uint32_t, kIconSize * kIconSize> WindowIconArgb();

}  // namespace br
