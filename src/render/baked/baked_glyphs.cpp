#include "render/baked/baked_glyphs.h"

#include <cstddef>

namespace br {

// Written by the build from the atlas file (cmake/embed_bytes.cmake).
extern const uint8_t kBakedGlyphs[];
extern const size_t kBakedGlyphsSize;

std::span<const uint8_t> BakedGlyphAtlas() { return {kBakedGlyphs, kBakedGlyphsSize}; }

}  // namespace br
