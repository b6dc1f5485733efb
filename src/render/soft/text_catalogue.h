// Every text the screens can draw, at every size they draw it: the fixed
// texts whole, and the letters the numbers are made of (scores, levels,
// combos and the best list's digits, whatever their width).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace br {

struct CatalogueText {
  std::string text;
  uint8_t size;
};

// The fixed texts, drawn whole.
std::vector<CatalogueText> FixedTexts();
// The single letters that numbered texts are put together from.
std::vector<CatalogueText> NumberLetters();

}  // namespace br
