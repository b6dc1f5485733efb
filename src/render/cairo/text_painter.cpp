#include "render/cairo/text_painter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>

namespace br {
namespace {

constexpr double kDpi = 96.0;
// Shown by the title screen and the prompts; if these render, the face will do.
constexpr std::string_view kWarmUpText = "記憶せよ";
constexpr uint8_t kWarmUpSize = 24;

// The family fontconfig offers for a bold Japanese face named `wanted`, and
// whether it is that face itself.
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
  if (match != nullptr) {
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
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  if (face.family.empty()) face.family = "Sans";  // no fonts at all; Pango still draws something
  return face;
}

}  // namespace

TextPainter::TextPainter(std::string_view wanted_face, size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), face_(MatchFace(wanted_face)) {
  font_map_ = pango_cairo_font_map_new();
  context_ = pango_font_map_create_context(font_map_);
  pango_cairo_context_set_resolution(context_, kDpi);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey-antialiased letters; hinted metrics keep advances whole pixels.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);

  PangoLayout* warm = LayoutFor(kWarmUpSize);
  pango_layout_set_text(warm, kWarmUpText.data(), static_cast<int>(kWarmUpText.size()));
  face_.shows_japanese = pango_layout_get_unknown_glyphs_count(warm) == 0;
  Find(kWarmUpText, kWarmUpSize);

  if (!face_.preferred) {
    std::fprintf(stderr,
                 "beatrecall: font \"%s\" Bold not found, drawing texts with \"%s\"%s; "
                 "the package fonts-noto-cjk brings the intended face\n",
                 std::string(wanted_face).c_str(), face_.family.c_str(),
                 face_.shows_japanese ? "" : " (it lacks Japanese letters)");
  }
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
    pango_font_description_set_family(desc, face_.family.c_str());
    pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    pango_font_description_set_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
  }
  return layout;
}

void TextPainter::Render(Entry& entry) {
  PangoLayout* layout = LayoutFor(entry.size);
  pango_layout_set_text(layout, entry.text.data(), static_cast<int>(entry.text.size()));
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  if (ink.width <= 0 || ink.height <= 0) return;  // only spaces
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width, ink.height);
  cairo_t* cr = cairo_create(surface);
  cairo_move_to(cr, -ink.x, -ink.y);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    entry.alpha.resize(static_cast<size_t>(ink.width) * ink.height);
    for (int y = 0; y < ink.height; ++y)
      std::memcpy(entry.alpha.data() + static_cast<size_t>(y) * ink.width,
                  data + static_cast<size_t>(y) * stride, static_cast<size_t>(ink.width));
    entry.width = ink.width;
    entry.height = ink.height;
    entry.dx = ink.x;
    entry.dy = ink.y;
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
