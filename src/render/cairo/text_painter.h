// Bold text through Pango. Every (text, size) is rendered once into a
// coverage mask and then only blended in its colour, so the texts of a frame
// cost little more than a few small blits. A text's (x, y) is the top-left of
// its em box, the one-em cell the screens were laid out on.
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

#include "render/pixels/pixel_ops.h"

struct _PangoContext;
struct _PangoFontMap;
struct _PangoLayout;

namespace br {

// The monospaced member of the CJK family: its Latin letters and digits are
// half an em wide, 8 px at 12 points, which the screens' widths count on (the
// score's 8 px a character, "2nd " ending before "Lv." 30 px on, the 10-px
// cells of the best list). The proportional Noto Sans CJK JP has 9-px digits
// and capitals up to 15 px, so "2nd" runs into "Lv." and a long score drifts
// right of its place. Both share the CJK letters and the em box.
inline constexpr const char* kPreferredFace = "Noto Sans Mono CJK JP";

struct TextFace {
  std::string family;           // the face the texts are drawn with; empty: none at all
  bool preferred = false;       // the face the screens were laid out with
  bool shows_japanese = false;  // some installed face has every letter of the Japanese texts
  double em_top = 0.0;          // the em box's top above the baseline, in ems
};

// The one stderr line for a face that is not the wanted one or cannot show
// the Japanese texts; empty when all is well.
std::string FaceWarning(const TextFace& face, std::string_view wanted);

class TextPainter {
 public:
  static constexpr size_t kDefaultCapacity = 384;

  // Picks the face and warms Pango up (the first layout is slow). When the
  // wanted face is missing, says once on stderr which face is used instead,
  // and when nothing installed shows the Japanese texts, which package does.
  explicit TextPainter(std::string_view wanted_face = kPreferredFace,
                       size_t capacity = kDefaultCapacity);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // The letters of `text` at `size` points, placed (dx, dy) from the top-left
  // of its em box; spaces have no coverage, so a text of spaces is an empty
  // mask. Valid until the next Find.
  struct Glyphs {
    AlphaMask mask;
    int dx = 0, dy = 0;
  };
  Glyphs Find(std::string_view text, uint8_t size);

  // Whole pixels from the em box's left edge to the next letter's after
  // `text` at `size` points (the advances are hinted to whole pixels).
  int Advance(std::string_view text, uint8_t size);

  // Whole pixels from the em box's top down to the baseline at `size` points.
  int BaselineDrop(uint8_t size);

  const TextFace& Face() const { return face_; }
  size_t CachedCount() const { return index_.size(); }

 private:
  struct Entry {
    std::string text;
    uint8_t size;
    std::vector<uint8_t> alpha;  // width x height, empty when there is no ink
    int width = 0, height = 0;
    int dx = 0, dy = 0;  // ink offset from the em box's top-left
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

  // The layout of a size and, beside it, its baseline drop.
  _PangoLayout* LayoutFor(uint8_t size);
  void Render(Entry& entry);

  size_t capacity_;
  TextFace face_;
  std::string pango_family_;  // the face's name, or any name when there is none
  _PangoFontMap* font_map_ = nullptr;
  _PangoContext* context_ = nullptr;
  std::array<_PangoLayout*, 256> layouts_{};
  std::array<int, 256> drops_{};
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<KeyRef, std::list<Entry>::iterator, KeyHash> index_;
};

}  // namespace br
