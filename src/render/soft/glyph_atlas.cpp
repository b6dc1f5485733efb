/*
 * Writes and reads a binary table of glyph masks, and answers requests for a text at a size with a
 * mask and its offset. FromBytes parses the same field order that EncodeGlyphAtlas writes, so the
 * two must change together. Find prefers an entry stored for the whole text, then a cached
 * composition, and only then builds one from single letters. Entries and compositions share one
 * key format but live in separate maps.
 */
#include "render/soft/glyph_atlas.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace br {
namespace {

constexpr char kMagic[8] = {'B', 'R', 'G', 'L', 'Y', 'P', 'H', 'S'};

// Low byte first, keeping the low 16 bits: -3 is stored as FD FF and I16 turns it back into -3.
void Put16(std::vector<uint8_t>& out, int v) {
  const auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  out.push_back(static_cast<uint8_t>(u >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Take(size_t n, const uint8_t*& p) {
    // Subtracting from the size cannot wrap because at_ never passes it, whereas at_ + n could
    // overflow for a huge n. A failed take leaves at_ where it was.
    if (bytes_.size() - at_ < n) return false;
    p = bytes_.data() + at_;
    at_ += n;
    return true;
  }
  bool U8(int& v) {
    const uint8_t* p;
    if (!Take(1, p)) return false;
    v = p[0];
    return true;
  }
  bool U16(int& v) {
    const uint8_t* p;
    if (!Take(2, p)) return false;
    v = p[0] | (p[1] << 8);
    return true;
  }
  bool I16(int& v) {
    if (!U16(v)) return false;
    v = static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
  }
  bool U32(uint32_t& v) {
    const uint8_t* p;
    if (!Take(4, p)) return false;
    // The top byte is widened to unsigned first, since shifting it as an int could reach the sign
    // bit.
    v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The byte length of the UTF-8 letter starting at text[0]; 1 for a stray byte.
size_t LetterLength(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  // Continuation bytes, 0x80 to 0xBF, count as one, so callers always advance. The text must not
  // be empty; a letter cut off at its end yields just the bytes that remain.
  const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, text.size());
}

}  // namespace

std::vector<uint8_t> EncodeGlyphAtlas(const std::vector<AtlasEntry>& entries) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  Put32(out, kGlyphAtlasVersion);
  Put32(out, static_cast<uint32_t>(entries.size()));
  for (const AtlasEntry& e : entries) {
    out.push_back(e.size);
    Put16(out, static_cast<int>(e.text.size()));
    out.insert(out.end(), e.text.begin(), e.text.end());
    Put16(out, e.dx);
    Put16(out, e.dy);
    Put16(out, e.advance);
    Put16(out, e.width);
    Put16(out, e.height);
    // No mask length is written: the reader takes width * height bytes, so alpha must hold exactly
    // that many or every later entry is misread.
    out.insert(out.end(), e.alpha.begin(), e.alpha.end());
  }
  return out;
}

std::optional<GlyphAtlas> GlyphAtlas::FromBytes(std::span<const uint8_t> bytes,
                                                std::string& error) {
  Reader in(bytes);
  const uint8_t* magic;
  uint32_t version = 0, count = 0;
  if (!in.Take(sizeof kMagic, magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    error = "not a glyph atlas";
    return std::nullopt;
  }
  if (!in.U32(version) || version != kGlyphAtlasVersion) {
    error = "glyph atlas version " + std::to_string(version) + ", not " +
            std::to_string(kGlyphAtlasVersion);
    return std::nullopt;
  }
  GlyphAtlas atlas;
  // A cut-off count leaves under four bytes, while an entry needs at least 13, so the loop is sure
  // to fail at entry 0 and report it there.
  if (!in.U32(count)) count = UINT32_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    AtlasEntry e;
    int size = 0, length = 0;
    const uint8_t* text = nullptr;
    const uint8_t* alpha = nullptr;
    // The checks run in file order, each needing the fields before it. Take confirms the mask's
    // bytes exist before anything is allocated for them.
    if (!in.U8(size) || !in.U16(length) || !in.Take(static_cast<size_t>(length), text) ||
        !in.I16(e.dx) || !in.I16(e.dy) || !in.I16(e.advance) || !in.U16(e.width) ||
        !in.U16(e.height) ||
        !in.Take(static_cast<size_t>(e.width) * static_cast<size_t>(e.height), alpha)) {
      error = "glyph atlas ends inside entry " + std::to_string(i);
      return std::nullopt;
    }
    e.size = static_cast<uint8_t>(size);
    e.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    e.alpha.assign(alpha, alpha + static_cast<size_t>(e.width) * e.height);
    // Built before e is moved from. A repeated text and size replaces the earlier entry.
    std::string key = Key(e.text, e.size);
    atlas.entries_.insert_or_assign(std::move(key), std::move(e));
  }
  if (!in.AtEnd()) {
    error = "glyph atlas has bytes after its last entry";
    return std::nullopt;
  }
  return atlas;
}

// The size takes exactly one leading byte, so different pairs cannot share a key: "A" at size 12
// is the bytes 0C 41.
std::string GlyphAtlas::Key(std::string_view text, uint8_t size) {
  std::string key(1, static_cast<char>(size));
  key += text;
  return key;
}

const AtlasEntry* GlyphAtlas::Lookup(std::string_view text, uint8_t size) const {
  const auto found = entries_.find(Key(text, size));
  return found == entries_.end() ? nullptr : &found->second;
}

// Accepts what Find can serve, without building a mask. Empty text passes, having no letter to
// miss.
bool GlyphAtlas::Covers(std::string_view text, uint8_t size) const {
  if (Lookup(text, size) != nullptr) return true;
  for (size_t at = 0; at < text.size();) {
    const size_t n = LetterLength(text.substr(at));
    if (Lookup(text.substr(at, n), size) == nullptr) return false;
    at += n;
  }
  return true;
}

// The letters at their pens, their coverages added as the painter's glyphs
// add up in its mask.
bool GlyphAtlas::Compose(std::string_view text, uint8_t size, AtlasEntry& out) const {
  struct Placed {
    const AtlasEntry* entry;
    int x;
  };
  std::vector<Placed> letters;
  int pen = 0;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (size_t at = 0; at < text.size();) {
    const size_t n = LetterLength(text.substr(at));
    const AtlasEntry* e = Lookup(text.substr(at, n), size);
    if (e == nullptr) return false;
    // Letters without ink, such as a space, move the pen but do not widen the box.
    if (e->width > 0 && e->height > 0) {
      // With a first letter of dx 1, width 8 and advance 10, a second of dx -1 and width 8 starts
      // at 9 and ends at 17, so the mask spans 1 to 17 and is 16 wide.
      letters.push_back({e, pen + e->dx});
      left = std::min(left, pen + e->dx);
      right = std::max(right, pen + e->dx + e->width);
      top = std::min(top, e->dy);
      bottom = std::max(bottom, e->dy + e->height);
    }
    pen += e->advance;
    at += n;
  }
  out = AtlasEntry{std::string(text), size, 0, 0, pen, 0, 0, {}};
  // Nothing to draw still counts as success, with an empty mask and the full advance.
  if (letters.empty()) return true;
  out.dx = left;
  out.dy = top;
  out.width = right - left;
  out.height = bottom - top;
  out.alpha.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (const Placed& p : letters) {
    const AtlasEntry& e = *p.entry;
    for (int y = 0; y < e.height; ++y) {
      uint8_t* row = out.alpha.data() + static_cast<size_t>(e.dy - top + y) * out.width + (p.x - left);
      const uint8_t* in = e.alpha.data() + static_cast<size_t>(y) * e.width;
      // Overlapping coverage stops at 255: 200 + 100 would otherwise wrap to 44.
      for (int x = 0; x < e.width; ++x) row[x] = static_cast<uint8_t>(std::min(255, row[x] + in[x]));
    }
  }
  return true;
}

// The returned mask points into this atlas's own storage, so it must not outlive the atlas, and a
// composed one lasts only until a later call empties the cache.
GlyphAtlas::Glyphs GlyphAtlas::Find(std::string_view text, uint8_t size) {
  const AtlasEntry* e = Lookup(text, size);
  if (e == nullptr) {
    std::string key = Key(text, size);
    auto found = composed_.find(key);
    if (found == composed_.end()) {
      AtlasEntry made;
      if (!Compose(text, size, made)) return {};
      // A full cache is dropped whole, before the insert, so the new entry survives to be
      // returned.
      if (composed_.size() >= kComposedKept) composed_.clear();
      found = composed_.emplace(std::move(key), std::move(made)).first;
    }
    e = &found->second;
  }
  return {true, AlphaMask{e->alpha.data(), e->width, e->height, e->width}, e->dx, e->dy};
}

}  // namespace br
