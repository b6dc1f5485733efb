// br_glyph_atlas OUT: writes the glyph atlas of every text the screens can
// draw, made by the desktop's own text painter, for the canvas of the web
// page. Fails when the face the screens were laid out with is missing: an
// atlas of another face would put the web's letters elsewhere.
#include <cstdio>
#include <vector>

#include "render/cairo/text_painter.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/text_catalogue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: br_glyph_atlas OUT\n");
    return 2;
  }
  br::TextPainter painter;
  if (!painter.Face().preferred || !painter.Face().shows_japanese) {
    std::fprintf(stderr, "br_glyph_atlas: the face \"%s\" with its Japanese letters is needed\n",
                 br::kPreferredFace);
    return 1;
  }
  std::vector<br::AtlasEntry> entries;
  std::vector<br::CatalogueText> texts = br::FixedTexts();
  for (const br::CatalogueText& t : br::NumberLetters()) texts.push_back(t);
  for (const br::CatalogueText& t : texts) {
    const br::TextPainter::Glyphs g = painter.Find(t.text, t.size);
    br::AtlasEntry e{t.text, t.size, g.dx, g.dy, painter.Advance(t.text, t.size),
                     g.mask.width, g.mask.height, {}};
    for (int y = 0; y < g.mask.height; ++y)
      e.alpha.insert(e.alpha.end(), g.mask.alpha + y * g.mask.stride,
                     g.mask.alpha + y * g.mask.stride + g.mask.width);
    entries.push_back(std::move(e));
  }
  const std::vector<uint8_t> bytes = br::EncodeGlyphAtlas(entries);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "br_glyph_atlas: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("br_glyph_atlas: %zu texts, %zu bytes\n", entries.size(), bytes.size());
  return 0;
}
