#include "render/cairo/text_painter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace br {
namespace {

constexpr double kDpi = 96.0;
constexpr double kPointsPerInch = 72.0;
// Every Japanese letter the screens draw.
constexpr std::string_view kJapaneseLetters = "記憶せよ入力（易難）一位ニ三●";
// Shown by the title screen and the prompts, the first layout to be drawn.
constexpr std::string_view kWarmUpText = "記憶せよ";
constexpr uint8_t kWarmUpSize = 24;
// For a face that tells nothing of its ascent: that of the CJK faces.
constexpr double kDefaultEmTop = 0.88;

int BigEndian16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// The em box's top above the baseline, in ems: A / (A - D), from the OS/2
// typographic ascender A and descender D. Pango's logical line uses the far
// taller hhea ascent (1.16 em for the CJK faces, where A is 0.88 em). A face
// without those values gives its ascent and descent instead.
double EmTopOf(PangoFont* font) {
  if (font == nullptr) return kDefaultEmTop;
  hb_font_t* hb = pango_font_get_hb_font(font);
  if (hb == nullptr) return kDefaultEmTop;
  hb_blob_t* os2 = hb_face_reference_table(hb_font_get_face(hb), HB_TAG('O', 'S', '/', '2'));
  unsigned length = 0;
  const auto* table = reinterpret_cast<const uint8_t*>(hb_blob_get_data(os2, &length));
  // Byte offsets of sTypoAscender and sTypoDescender, the same in every version.
  constexpr unsigned kAscender = 68, kDescender = 70;
  int ascender = 0, descender = 0;
  if (table != nullptr && length >= kDescender + 2) {
    ascender = BigEndian16(table + kAscender);
    descender = BigEndian16(table + kDescender);
  }
  hb_blob_destroy(os2);
  if (ascender <= 0 || descender > 0) {
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(hb, &extents) != 0) {
      ascender = extents.ascender;
      descender = extents.descender;
    }
  }
  if (ascender <= 0 || descender > 0) return kDefaultEmTop;
  return static_cast<double>(ascender) / (ascender - descender);
}

// The installed family fontconfig offers for a bold Japanese face named
// `wanted`, and whether it is that face itself; no family when there is no
// font at all.
TextFace MatchFace(std::string_view wanted) {
  TextFace face;
  const std::string wanted_name(wanted);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted_name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  // Without the wanted face, prefer one that still has the Japanese letters.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  // A match without a file is fontconfig's answer when it knows no font.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      const char* name = reinterpret_cast<const char*>(family);
      if (i == 0) face.family = name;
      if (wanted_name == name) {
        face.family = name;
        face.preferred = true;
        break;
      }
    }
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return face;
}

}  // namespace

std::string FaceWarning(const TextFace& face, std::string_view wanted) {
  constexpr const char* kPackage = "fonts-noto-cjk";
  const std::string w(wanted);
  if (face.family.empty())
    return "beatrecall: no font is installed at all, so every letter shows as a box; "
           "install the package " + std::string(kPackage);
  if (face.preferred && face.shows_japanese) return {};
  std::string line = face.preferred
                         ? "beatrecall: font \"" + w + "\" lacks Japanese letters"
                         : "beatrecall: font \"" + w + "\" Bold not found, drawing texts with \"" +
                               face.family + "\"";
  if (face.shows_japanese)
    line += "; the package " + std::string(kPackage) + " brings the intended face";
  else
    line += "; no installed face shows the Japanese texts: install the package " +
            std::string(kPackage);
  return line;
}

TextPainter::TextPainter(std::string_view wanted_face, size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), face_(MatchFace(wanted_face)) {
  // With no font at all Pango still draws boxes for the letters, from any name.
  if (face_.family.empty()) pango_family_ = std::string(wanted_face);
  else pango_family_ = face_.family;
  font_map_ = pango_cairo_font_map_new();
  context_ = pango_font_map_create_context(font_map_);
  pango_cairo_context_set_resolution(context_, kDpi);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey-antialiased letters; hinted metrics keep advances whole pixels.
  // Outlines stay unhinted: snapped to the grid, the bold kanji at 12 points
  // spill a faint row above and below their em box, and the one under the
  // menu label's copy lands on the cursor line.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);

  // Pango falls back letter by letter, so no unknown glyph means some
  // installed face shows them all.
  PangoLayout* warm = LayoutFor(kWarmUpSize);
  pango_layout_set_text(warm, kJapaneseLetters.data(), static_cast<int>(kJapaneseLetters.size()));
  face_.shows_japanese = pango_layout_get_unknown_glyphs_count(warm) == 0;
  Find(kWarmUpText, kWarmUpSize);

  const std::string warning = FaceWarning(face_, wanted_face);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
}

TextPainter::~TextPainter() {
  for (PangoLayout* layout : layouts_)
    if (layout != nullptr) g_object_unref(layout);
  if (context_ != nullptr) g_object_unref(context_);
  if (font_map_ != nullptr) g_object_unref(font_map_);
}

PangoLayout* TextPainter::LayoutFor(uint8_t size) {
  PangoLayout*& layout = layouts_[size];
  if (layout == nullptr) {
    layout = pango_layout_new(context_);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, pango_family_.c_str());
    pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    pango_font_description_set_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    // Read from the very font the layout draws with, whatever face it is.
    PangoFont* font = pango_context_load_font(context_, desc);
    const double em_top = EmTopOf(font);
    if (font != nullptr) g_object_unref(font);
    pango_font_description_free(desc);
    if (face_.em_top == 0.0) face_.em_top = em_top;
    drops_[size] = static_cast<int>(std::lround(size * kDpi / kPointsPerInch * em_top));
  }
  return layout;
}

int TextPainter::BaselineDrop(uint8_t size) {
  LayoutFor(size);
  return drops_[size];
}

int TextPainter::Advance(std::string_view text, uint8_t size) {
  PangoLayout* layout = LayoutFor(size);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return PANGO_PIXELS(logical.width);
}

void TextPainter::Render(Entry& entry) {
  PangoLayout* layout = LayoutFor(entry.size);
  pango_layout_set_text(layout, entry.text.data(), static_cast<int>(entry.text.size()));
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  if (ink.width <= 0 || ink.height <= 0) return;  // only spaces
  // The ink in whole pixels around it, from the first line's baseline, which
  // lands on a whole row of the mask.
  const int baseline = pango_layout_get_baseline(layout);
  const int left = PANGO_PIXELS_FLOOR(ink.x);
  const int right = PANGO_PIXELS_CEIL(ink.x + ink.width);
  const int top = PANGO_PIXELS_FLOOR(ink.y - baseline);
  const int bottom = PANGO_PIXELS_CEIL(ink.y + ink.height - baseline);
  const int width = right - left, height = bottom - top;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_move_to(cr, -left, -top - static_cast<double>(baseline) / PANGO_SCALE);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    entry.alpha.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      std::memcpy(entry.alpha.data() + static_cast<size_t>(y) * width,
                  data + static_cast<size_t>(y) * stride, static_cast<size_t>(width));
    entry.width = width;
    entry.height = height;
    entry.dx = left;
    entry.dy = drops_[entry.size] + top;
  }
  cairo_surface_destroy(surface);
}

TextPainter::Glyphs TextPainter::Find(std::string_view text, uint8_t size) {
  auto found = index_.find(KeyRef{text, size});
  if (found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found->second);
  } else {
    if (index_.size() >= capacity_) {
      const Entry& oldest = entries_.back();
      index_.erase(KeyRef{oldest.text, oldest.size});
      entries_.pop_back();
    }
    entries_.push_front(Entry{std::string(text), size, {}, 0, 0, 0, 0});
    Entry& fresh = entries_.front();
    Render(fresh);
    index_.emplace(KeyRef{fresh.text, fresh.size}, entries_.begin());
  }
  const Entry& e = entries_.front();
  return {AlphaMask{e.alpha.data(), e.width, e.height, e.width}, e.dx, e.dy};
}

}  // namespace br
