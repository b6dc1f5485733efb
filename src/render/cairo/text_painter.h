// Bold text through Pango. Every (text, size) is rendered once into a
// coverage mask and then only blended in its colour, so the texts of a frame
// cost little more than a few small blits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include <vector>

#include "render/cairo/pixel_ops.h"

struct _PangoContext;
struct _PangoFontMap;
struct _PangoLayout;

namespace br {

inline constexpr const char* kPreferredFace = "Noto Sans CJK JP";

struct TextFace {
  std::string family;           // the family fontconfig gave us
  bool preferred = false;       // the face the screens were laid out with
  bool shows_japanese = false;  // the warm-up Japanese text had no missing glyph
};

class TextPainter {
 public:
  static constexpr size_t kDefaultCapacity = 384;

  // Picks the face and warms Pango up (the first layout is slow). When the
  // wanted face is missing, says once on stderr which face is used instead.
  explicit TextPainter(std::string_view wanted_face = kPreferredFace,
                       size_t capacity = kDefaultCapacity);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // The letters of `text` at `size` points, placed (dx, dy) from the top-left
  // of the text; spaces have no coverage, so a text of spaces is an empty
  // mask. Valid until the next Find.
  struct Glyphs {
    AlphaMask mask;
    int dx = 0, dy = 0;
  };
  Glyphs Find(std::string_view text, uint8_t size);

  const TextFace& Face() const { return face_; }
  size_t CachedCount() const { return index_.size(); }

 private:
  struct Entry {
    std::string text;
    uint8_t size;
    std::vector<uint8_t> alpha;  // width x height, empty when there is no ink
    int width = 0, height = 0;
    int dx = 0, dy = 0;  // ink offset from the layout's top-left
  };
  // Points into the entry it indexes; list nodes never move.
  struct KeyRef {
    std::string_view text;
    uint8_t size;
    bool operator==(const KeyRef&) const = default;
  };
  struct KeyHash {
    size_t operator()(const KeyRef& k) const {
      return std::hash<std::string_view>{}(k.text) * 31u + k.size;
    }
  };

  _PangoLayout* LayoutFor(uint8_t size);
  void Render(Entry& entry);

  size_t capacity_;
  TextFace face_;
  _PangoFontMap* font_map_ = nullptr;
  _PangoContext* context_ = nullptr;
  std::array<_PangoLayout*, 256> layouts_{};
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<KeyRef, std::list<Entry>::iterator, KeyHash> index_;
};

}  // namespace br
