// Text without a font engine: the coverage masks the desktop's text painter
// made at build time, read from one file. Fixed texts are stored whole, as
// the painter drew them; numbers are put together from single characters
// at their advances, which gives the painter's pixels for this face (its
// advances are whole pixels and its digits do not kern).
//
// The file, little-endian: "BRGLYPHS", a u32 version (1), a u32 count, then
// per entry: u8 size (points), u16 byte length and the UTF-8 text, i16 dx,
// i16 dy (the ink's top-left from the em box's top-left), i16 advance,
// u16 width, u16 height, width x height coverage bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/pixels/pixel_ops.h"

namespace br {

struct AtlasEntry {
  std::string text;
  uint8_t size = 0;
  int dx = 0, dy = 0;
  int advance = 0;  // whole pixels to the next letter's em box
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;  // width x height; empty when there is no ink
};

inline constexpr uint32_t kGlyphAtlasVersion = 1;

std::vector<uint8_t> EncodeGlyphAtlas(const std::vector<AtlasEntry>& entries);

class GlyphAtlas {
 public:
  // The atlas in `bytes`; none, with the reason, when they are not an atlas
  // of this version or end early.
  static std::optional<GlyphAtlas> FromBytes(std::span<const uint8_t> bytes, std::string& error);

  // The letters of `text` at `size`, placed (dx, dy) from its em box's
  // top-left, as TextPainter::Find gives them. Valid until the next Find.
  struct Glyphs {
    bool found = false;  // false: a letter of the text is not in the atlas
    AlphaMask mask;
    int dx = 0, dy = 0;
  };
  Glyphs Find(std::string_view text, uint8_t size);
  // Whether Find draws `text` at `size`.
  bool Covers(std::string_view text, uint8_t size) const;

  size_t Size() const { return entries_.size(); }

 private:
  // The size's byte, then the text.
  static std::string Key(std::string_view text, uint8_t size);
  const AtlasEntry* Lookup(std::string_view text, uint8_t size) const;
  bool Compose(std::string_view text, uint8_t size, AtlasEntry& out) const;

  std::unordered_map<std::string, AtlasEntry> entries_;
  // Numbers put together lately: a frame draws the same score and combo
  // twice (shadow and word), and the next frame mostly again.
  static constexpr size_t kComposedKept = 64;
  std::unordered_map<std::string, AtlasEntry> composed_;
};

}  // namespace br
