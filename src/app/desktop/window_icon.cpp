/*
 * Turns a drawing written as text into the pixels of an icon. The drawing is checked while
 * compiling, so the code that runs has no error path: it maps each character to a palette index,
 * then each index to an opaque colour or a zero pixel. Both steps keep the row-by-row order, and
 * each call builds its array anew.
 */
#include "app/desktop/window_icon.h"

#include <string_view>

#include "render/palette.h"

namespace br {
namespace {

// One palette index (0-15) per pixel, or kIconClear where the icon is see-through.
constexpr uint8_t kIconClear = 0xff;
using IconIndices = std::array<uint8_t, kIconSize * kIconSize>;

// A hex digit is a palette index, '.' is see-through.
constexpr std::string_view kIconRows[kIconSize] = {
    ".......000000000000000000.......",
    "....000111111111111111111000....",
    "..0011199999999999999999911100..",
    "..0111111111111111111111111110..",
    ".011111111111111111111111111110.",
    ".011111111111111111111111111110.",
    ".0111111111111111111fffffff1110.",
    "0111111111111ffffffffffffff01110",
    "0111111111111ffffffffffffff01110",
    "0111111111111fffffffffff0ff01110",
    "0111111111111ffff00000000ff01110",
    "0111111111111ff0001111111ff01110",
    "0111111111111ff0111111111ff01110",
    "0111111111111ff0111111111ff01110",
    "0111111111111ff0111111111ff01110",
    "0111111111111ff0111111111ff01110",
    "0111111111111ff0111111111ff01110",
    "0111111111111ff0111111111ff01110",
    "0111111111111ff01111fff11ff01110",
    "0111111111111ff0111ffffffff01110",
    "01111111fff11ff011fffffffff01110",
    "0111111ffffffff0111fffffff001110",
    "011111fffffffff0111ffffffff11110",
    "0111111fffffff001111ffffff001110",
    "0111111ffffffff1111110fff0011110",
    ".0111111ffffff00111111100011110.",
    ".011111110fff001111111111111110.",
    ".01111ee11107711117711117711110.",
    "..0111ee1111771111771111771110..",
    "..0011111111111111111111111100..",
    "....000111111111111111111000....",
    ".......000000000000000000.......",
};

// -1 marks a character that no row may hold, capital A to F among them; 'e' gives 'e' - 'a' + 10 =
// 14.
constexpr int IndexOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c == '.') return kIconClear;
  return -1;
}

constexpr bool RowsAreWellFormed() {
  for (std::string_view row : kIconRows) {
    // A row missing from the table would be an empty view, so this finds it too; WindowIconIndices
    // relies on it to read 32 characters of each row.
    if (row.size() != static_cast<size_t>(kIconSize)) return false;
    for (char c : row)
      if (IndexOf(c) < 0) return false;
  }
  return true;
}
static_assert(RowsAreWellFormed(), "every icon row is 32 hex digits or dots");

// The cast would turn IndexOf's -1 into 255, the same as kIconClear; the static_assert above rules
// that out.
IconIndices WindowIconIndices() {
  IconIndices out{};
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x)
      out[static_cast<size_t>(y * kIconSize + x)] = static_cast<uint8_t>(IndexOf(kIconRows[y][x]));
  return out;
}

}  // namespace

std::array<uint32_t, kIconSize * kIconSize> WindowIconArgb() {
  const IconIndices indices = WindowIconIndices();
  std::array<uint32_t, kIconSize * kIconSize> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    // kIconClear is 255, no palette index, so it must not reach the lookup; the pixel keeps the 0
    // from out{}.
    if (indices[i] == kIconClear) continue;
    const Rgb c = kPalette[indices[i]];
    out[i] = 0xff000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | uint32_t{c.b};
  }
  return out;
}

}  // namespace br
