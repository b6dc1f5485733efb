/*
 * Builds two lists from the screen text tables: whole fixed texts, and single characters for texts
 * whose number changes. Both return fresh vectors of owned strings, so nothing points back into
 * the tables.
 */
#include "render/soft/text_catalogue.h"

#include <cstddef>
#include <string_view>

#include "render/screen_texts.h"

namespace br {
namespace {

// The letters of any 32-bit number, a sign included.
constexpr std::string_view kDigits = "-0123456789";

}  // namespace

std::vector<CatalogueText> FixedTexts() {
  std::vector<CatalogueText> texts;
  for (const SizedText& t : FixedScreenTexts()) texts.push_back({std::string(t.text), t.size});
  return texts;
}

std::vector<CatalogueText> NumberLetters() {
  std::vector<CatalogueText> letters;
  // A letter shared by several texts is kept once per size.
  auto add = [&letters](char c, uint8_t size) {
    for (const CatalogueText& l : letters)
      if (l.size == size && l.text.size() == 1 && l.text[0] == c) return;
    letters.push_back({std::string(1, c), size});
  };
  // Counted in int, since a uint8_t counter could never pass a last_size of 255.
  for (const NumberedText& n : texts::kNumbered)
    for (int size = n.first_size; size <= n.last_size; ++size) {
      const auto s = static_cast<uint8_t>(size);
      for (char c : kDigits) add(c, s);
      for (std::string_view part : {n.prefix, n.suffix})
        for (char c : part) add(c, s);
    }
  return letters;
}

}  // namespace br
