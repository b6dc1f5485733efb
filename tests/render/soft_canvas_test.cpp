// The web page's canvas against the desktop's: the same replays drawn by
// both, frame by frame; the glyph atlas against the text painter; slanted
// lines against Cairo's.
#include "render/soft/soft_canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/replay/replay.h"
#include "app/replay/script.h"
#include "game/trace.h"
#include "render/cairo/cairo_canvas.h"
#include "render/cairo/text_painter.h"
#include "render/pixels/line_raster.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/text_catalogue.h"
#include "support/temp_dir.h"

namespace br {
namespace {

namespace fs = std::filesystem;

GlyphAtlas& Atlas() {
  static GlyphAtlas* atlas = [] {
    std::ifstream in(BR_GLYPH_ATLAS, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::string error;
    std::optional<GlyphAtlas> read = GlyphAtlas::FromBytes(bytes, error);
    if (!read) {
      ADD_FAILURE() << BR_GLYPH_ATLAS << ": " << error;
      read = GlyphAtlas();
    }
    return new GlyphAtlas(std::move(*read));
  }();
  return *atlas;
}

class NullTrace final : public Trace {
 public:
  void Line(std::string_view) override {}
};

// Passes every call on and keeps every presented image and every text.
class CapturingCanvas final : public Canvas {
 public:
  CapturingCanvas(std::unique_ptr<Canvas> inner, std::vector<Image>& frames,
                  std::set<std::pair<std::string, int>>& texts)
      : inner_(std::move(inner)), frames_(frames), texts_(texts) {}
  void DrawLine(float x1, float y1, float x2, float y2, Colour c) override {
    inner_->DrawLine(x1, y1, x2, y2, c);
  }
  void DrawBox(float x1, float y1, float x2, float y2) override { inner_->DrawBox(x1, y1, x2, y2); }
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override {
    inner_->FillBox(x1, y1, x2, y2, c);
  }
  void DrawCircle(float x, float y, float r, Colour c) override { inner_->DrawCircle(x, y, r, c); }
  void SetFillMode(FillMode m) override { inner_->SetFillMode(m); }
  void SetPenWidth(int w) override { inner_->SetPenWidth(w); }
  void DrawBackgroundStrip() override { inner_->DrawBackgroundStrip(); }
  void StretchClear(int w) override { inner_->StretchClear(w); }
  void Present() override {
    inner_->Present();
    frames_.push_back(inner_->GetImage());
  }
  void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t p, uint8_t size) override {
    texts_.emplace(std::string(text), size);
    inner_->DrawText(text, x, y, p, size);
  }
  const Image& GetImage() const override { return inner_->GetImage(); }

 private:
  std::unique_ptr<Canvas> inner_;
  std::vector<Image>& frames_;
  std::set<std::pair<std::string, int>>& texts_;
};

struct ReplayRun {
  std::vector<Image> frames;
  std::set<std::pair<std::string, int>> texts;
};

// The script in a fresh folder of its own, so that no best list reaches it.
ReplayRun Replay(const std::string& path, bool soft) {
  Script script;
  std::string error;
  EXPECT_TRUE(LoadScript(path, script, error)) << error;
  ReplayRun run;
  test::TempDir dir;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  NullTrace trace;
  RunReplay(script, trace, "", Drawing::Always, [&]() -> std::unique_ptr<Canvas> {
    std::unique_ptr<Canvas> inner;
    if (soft) inner = std::make_unique<SoftCanvas>(Atlas());
    else inner = std::make_unique<CairoCanvas>();
    return std::make_unique<CapturingCanvas>(std::move(inner), run.frames, run.texts);
  });
  fs::current_path(cwd);
  return run;
}

struct FrameDifference {
  int pixels = 0;     // pixels that differ
  int max_level = 0;  // the largest difference of a colour channel
};

FrameDifference Compare(const Image& a, const Image& b) {
  FrameDifference d;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i], q = b.pixels[i];
    if (p == q) continue;
    ++d.pixels;
    for (int shift = 0; shift < 24; shift += 8) {
      const int level = std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
      d.max_level = std::max(d.max_level, level);
    }
  }
  return d;
}

struct ReplayCase {
  std::string name;
  std::string path;
  size_t every;  // compare each every-th frame
};

class SoftAgainstCairo : public ::testing::TestWithParam<ReplayCase> {};

// The goal is pixel equality: the game draws no slanted line, and the text
// comes from the very masks the desktop blends.
TEST_P(SoftAgainstCairo, EveryComparedFrameIsPixelEqual) {
  const ReplayCase& c = GetParam();
  const ReplayRun cairo = Replay(c.path, false);
  const ReplayRun soft = Replay(c.path, true);
  ASSERT_EQ(cairo.frames.size(), soft.frames.size());
  ASSERT_FALSE(cairo.frames.empty());
  size_t compared = 0, unequal = 0;
  for (size_t i = 0; i < cairo.frames.size(); i += c.every) {
    const FrameDifference d = Compare(cairo.frames[i], soft.frames[i]);
    ++compared;
    if (d.pixels == 0) continue;
    if (++unequal <= 3)
      ADD_FAILURE() << c.name << " frame " << i + 1 << ": " << d.pixels
                    << " pixels differ, by up to " << d.max_level << " levels";
  }
  std::printf("%s: %zu of %zu frames compared, %zu unequal\n", c.name.c_str(), compared,
              cairo.frames.size(), unequal);
  // Every text drawn is in the atlas.
  for (const auto& [text, size] : soft.texts)
    EXPECT_TRUE(Atlas().Covers(text, static_cast<uint8_t>(size))) << "\"" << text << "\" at " << size;
}

std::vector<ReplayCase> Cases() {
  std::vector<ReplayCase> cases;
  for (const char* name : {"title", "recall_listen", "input_game", "game_over"})
    cases.push_back({name, std::string(BR_SCREENS_DIR) + "/" + name + ".script", 1});
  cases.push_back({"golden", std::string(BR_GOLDEN_DIR) + "/title_close50.script", 50});
  for (const char* name : {"long_input_game", "long_recall_game_hard", "long_recall_game_easy"})
    cases.push_back({name, std::string(BR_LONG_GAMES_DIR) + "/" + name + ".txt", 50});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Replays, SoftAgainstCairo, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Each text of the catalogue, and numbers of every width put together from
// their letters, blended by both canvases on a gradient.
TEST(GlyphAtlasTest, TextsLandOnTheSamePixelsAsThePainters) {
  std::vector<CatalogueText> texts = FixedTexts();
  for (uint8_t size = 12; size <= 22; ++size)
    for (const char* n : {"0", "7", "10", "42", "305", "1999", "-15", "65536", "2147483647",
                          "-2147483648", "1234567890"})
      texts.push_back({n, size});
  for (const char* t : {"Lv.1", "Lv.255", "Lv.-3", "Lv.2147483647", "2 Combo!", "10 Combo!",
                        "4294967295 Combo!", " Combo!"})
    texts.push_back({t, 12});
  for (const CatalogueText& t : texts) {
    CairoCanvas cairo;
    SoftCanvas soft(Atlas());
    for (Canvas* c : {static_cast<Canvas*>(&cairo), static_cast<Canvas*>(&soft)}) {
      c->DrawBackgroundStrip();
      c->StretchClear(300);
      c->DrawText(t.text, 3, 40, 12, t.size);
      c->DrawText(t.text, 4, 41, 1, t.size);  // overlapping itself, as the shadows do
    }
    const FrameDifference d = Compare(cairo.GetImage(), soft.GetImage());
    EXPECT_EQ(d.pixels, 0) << "\"" << t.text << "\" at " << int{t.size} << ": up to "
                           << d.max_level << " levels";
  }
}

// Every text the game can draw: the fixed ones, and the numbered ones at the
// ends of their ranges (the score at every size its combo gives it, levels
// and best-list digits of any 32-bit number, combos of any unsigned one).
TEST(GlyphAtlasTest, EveryTextTheGameCanDrawIsCovered) {
  std::vector<CatalogueText> texts = FixedTexts();
  const std::vector<std::string> ints = {"0", "-2147483648", "2147483647", "9876543210"};
  for (uint8_t size = 12; size <= 22; ++size)
    for (const std::string& n : ints) texts.push_back({n, size});
  for (const std::string& n : ints) {
    texts.push_back({"Lv." + n, 12});
    for (char digit : n) texts.push_back({std::string(1, digit), 12});
  }
  texts.push_back({"4294967295 Combo!", 12});
  for (const CatalogueText& t : texts)
    EXPECT_TRUE(Atlas().Covers(t.text, t.size)) << "\"" << t.text << "\" at " << int{t.size};
  // Of them, the ones with ink have some.
  for (const CatalogueText& t : texts) {
    const GlyphAtlas::Glyphs g = Atlas().Find(t.text, t.size);
    const bool blank = t.text.find_first_not_of(' ') == std::string::npos;
    EXPECT_EQ(g.mask.width > 0, !blank) << "\"" << t.text << "\" at " << int{t.size};
  }
}

TEST(GlyphAtlasTest, LettersOutsideTheAtlasAreReportedNotDrawn) {
  EXPECT_FALSE(Atlas().Covers("Q", 12));
  EXPECT_FALSE(Atlas().Covers("Lv.7", 30));
  EXPECT_TRUE(Atlas().Covers("Lv.7", 12));
  EXPECT_FALSE(Atlas().Find("記", 12).found);
  SoftCanvas soft(Atlas());
  const std::vector<uint32_t> before = soft.GetImage().pixels;
  testing::internal::CaptureStderr();
  soft.DrawText("QQ", 10, 10, 0, 12);
  soft.DrawText("ZZ", 10, 10, 0, 12);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(soft.GetImage().pixels, before);
  EXPECT_EQ(said, "beatrecall: the glyph atlas lacks \"QQ\" at 12 points; such texts are left out\n");
}

TEST(GlyphAtlasTest, DamagedBytesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = EncodeGlyphAtlas({{"A", 12, 1, 2, 8, 2, 1, {10, 20}}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"empty", {}, "not a glyph atlas"},
      {"cut inside the entry", {good.begin(), good.end() - 1}, "glyph atlas ends inside entry 0"},
      {"trailing byte", good, "glyph atlas has bytes after its last entry"},
      {"other version", good, "glyph atlas version 2, not 1"},
  };
  cases[2].bytes.push_back(0);
  cases[3].bytes[8] = 2;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GlyphAtlas::FromBytes(c.bytes, error)) << c.what;
    EXPECT_EQ(error, c.reason) << c.what;
  }
  std::string error;
  std::optional<GlyphAtlas> read = GlyphAtlas::FromBytes(good, error);
  ASSERT_TRUE(read) << error;
  const GlyphAtlas::Glyphs g = read->Find("AA", 12);
  ASSERT_TRUE(g.found);
  // Two letters 8 px apart, each 2 x 1 at (1, 2).
  EXPECT_EQ(g.dx, 1);
  EXPECT_EQ(g.dy, 2);
  EXPECT_EQ(g.mask.width, 10);
  EXPECT_EQ(std::vector<uint8_t>(g.mask.alpha, g.mask.alpha + 10),
            (std::vector<uint8_t>{10, 20, 0, 0, 0, 0, 0, 0, 10, 20}));
}

// Slanted lines from random ends, whole and fractional, with both pens,
// against Cairo's own stroke with the desktop's settings.
TEST(SlantedLineTest, RasteriserMatchesCairo) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> x_of(-20, 320), y_of(-20, 170);
  int lines = 0, unequal = 0;
  long differing = 0, drawn = 0;
  int worst = 0;
  for (int n = 0; n < 10000; ++n) {
    double x1 = x_of(rng), y1 = y_of(rng), x2 = x_of(rng), y2 = y_of(rng);
    if (n % 2 == 0) {
      x1 = std::round(x1), y1 = std::round(y1), x2 = std::round(x2), y2 = std::round(y2);
    }
    const int width = 1 + n % 4 / 2;
    if (IsUprightOrLevel(x1, y1, x2, y2)) continue;
    const std::optional<Segment> path = SlantedPenPath(x1, y1, x2, y2, width);
    if (!path) continue;
    Image cairo_image, soft_image;
    std::fill(cairo_image.pixels.begin(), cairo_image.pixels.end(), 0);
    std::fill(soft_image.pixels.begin(), soft_image.pixels.end(), 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(cairo_image.pixels.data()), CAIRO_FORMAT_RGB24,
        Image::kWidth, Image::kHeight, Image::kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, path->x1, path->y1);
    cairo_line_to(cr, path->x2, path->y2);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    for (uint32_t& p : cairo_image.pixels) p &= 0x00FFFFFFu;
    SlantedLinePixels(soft_image, *path, width, Rgb{255, 255, 255});
    const FrameDifference d = Compare(cairo_image, soft_image);
    for (uint32_t p : cairo_image.pixels) drawn += p != 0;
    ++lines;
    differing += d.pixels;
    unequal += d.pixels != 0;
    worst = std::max(worst, d.pixels);
  }
  std::printf("slanted lines: %d of %d unequal, %ld of %ld line pixels differ, at most %d a line\n",
              unequal, lines, differing, drawn, worst);
  // Pixel for pixel but for the rare corner pixel whose centre lies within
  // Cairo's rounding of where a cap meets the body (about one in 10000 lines).
  EXPECT_LE(differing, 3);
  EXPECT_LE(worst, 1);
}

// The whole path through both canvases: pen offsets, clipping of far-off
// and unusable ends, colours, and the pixels drawn before.
TEST(SlantedLineTest, BothCanvasesDrawTheSameLines) {
  struct Line {
    float x1, y1, x2, y2;
    int pen;
  };
  const std::vector<Line> lines = {
      {10, 10, 290, 140, 1},     {10, 140, 290, 10, 2},    {0, 0, 1, 149, 1},
      {-5000, -3000, 5000, 4000, 2}, {150, 75, 1e30f, 2e30f, 1}, {20, 20, 21, 21, 2},
      {50.25f, 30.75f, 80.5f, 33.1f, 1}, {299.5f, 0.5f, 0.5f, 149.5f, 2},
      {10, 10, std::nanf(""), 40, 1}, {-50, -50, -10, -20, 2},
  };
  CairoCanvas cairo;
  SoftCanvas soft(Atlas());
  for (Canvas* c : {static_cast<Canvas*>(&cairo), static_cast<Canvas*>(&soft)}) {
    c->DrawBackgroundStrip();
    c->StretchClear(300);
    uint8_t colour = 0;
    for (const Line& l : lines) {
      c->SetPenWidth(l.pen);
      c->DrawLine(l.x1, l.y1, l.x2, l.y2, Colour::Palette(colour++));
    }
    c->DrawLine(40, 120, 260, 60);  // the current colour
  }
  const FrameDifference d = Compare(cairo.GetImage(), soft.GetImage());
  EXPECT_EQ(d.pixels, 0) << "up to " << d.max_level << " levels";
}

}  // namespace
}  // namespace br
