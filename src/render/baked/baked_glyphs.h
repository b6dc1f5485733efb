// The glyph atlas that the build made with the desktop's text painter, inside
// the program: the game draws its texts without a font engine or font files.
#pragma once

#include <cstdint>
#include <span>

namespace br {

std::span<const uint8_t> BakedGlyphAtlas();

}  // namespace br
