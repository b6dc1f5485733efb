// Pixel tests of the Cairo canvas on its real image.
#include "render/cairo/cairo_canvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "render/image.h"
#include "render/pixels/pixel_ops.h"
#include "render/palette.h"

namespace br {
namespace {

// The background gradient is x / 2 + 100, so the tests pass values from 100 to 249. The casts keep
// only the low eight bits, which means g has to stay within 0 to 255.
constexpr Rgb Grey(int g) {
  return {static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g)};
}
constexpr Rgb kBlack{0, 0, 0};

// Pixels order by row first and then by column, the order in which Changed and Block list them.
struct Pixel {
  int x, y;
  bool operator<(const Pixel& o) const { return y != o.y ? y < o.y : x < o.x; }
  bool operator==(const Pixel&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing pixel list as
// coordinates instead of raw bytes.
void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

// Lists the pixels whose value differs from a copy taken earlier, row by row from the top left. A
// pixel repainted in the colour it already had is not listed, so tests that paint over a matching
// ground must leave such pixels out of what they expect. The copy must hold a full image, since it
// is indexed by the image's own width and height.
std::vector<Pixel> Changed(const std::vector<uint32_t>& before, const Image& after) {
  std::vector<Pixel> out;
  for (int y = 0; y < Image::kHeight; ++y)
    for (int x = 0; x < Image::kWidth; ++x)
      if (before[y * Image::kWidth + x] != after.pixels[y * Image::kWidth + x])
        out.push_back({x, y});
  return out;
}

// Lists a rectangle in the same row-by-row order as Changed, so the two vectors can be compared
// directly. The corners are clamped to the image: Block(0, 60, 300, 110) ends at column 299. A
// range that ends before it starts gives an empty list, as Block(0, 0, -1, 147) does for a clear
// of no columns.
std::vector<Pixel> Block(int x0, int y0, int x1, int y1) {  // inclusive
  std::vector<Pixel> out;
  for (int y = std::max(y0, 0); y <= std::min(y1, Image::kHeight - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, Image::kWidth - 1); ++x) out.push_back({x, y});
  return out;
}

// Collapses the image to its distinct pixel values, so one comparison shows that no stray colour
// appeared anywhere. The values are compared whole, top byte included.
std::set<uint32_t> ColoursIn(const Image& image) {
  return std::set<uint32_t>(image.pixels.begin(), image.pixels.end());
}

// Gives the layout of Image::pixels: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and a
// zero top byte. Rgb{12, 200, 255} becomes 0x0CC8FF.
uint32_t Packed(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// GoogleTest builds a new fixture for each test, so each one starts with an undrawn canvas. Tests
// that loop over cases make a local canvas per case instead, because pixels, pen width and fill
// mode would otherwise carry over from one case to the next.
class CanvasTest : public ::testing::Test {
 protected:
  Rgb At(int x, int y) const { return canvas.GetImage().At(x, y); }
  // Returns a copy, so a snapshot taken before a drawing keeps the old pixels while the canvas
  // changes.
  std::vector<uint32_t> Pixels() const { return canvas.GetImage().pixels; }
  // The play-screen background: the strip stretched over the whole area.
  void ClearToGradient() {
    // The strip has to come first: the clear makes rows 0 to 147 match row 149, and that row holds
    // the gradient only once the strip is drawn.
    canvas.DrawBackgroundStrip();
    canvas.StretchClear(300);
  }

  CairoCanvas canvas;
};

TEST_F(CanvasTest, StartsInBackColourWithNothingDrawn) {
  // A set with a single member proves that all the pixels have the back colour.
  EXPECT_EQ(ColoursIn(canvas.GetImage()), std::set<uint32_t>{Packed(kBackColour)});
  EXPECT_EQ(canvas.GetImage().version, 0u);
  EXPECT_EQ(canvas.GetImage().pixels.size(), 300u * 150u);
}

// The grey at column x is x / 2 + 100 in integer division: 100 at column 0, 175 at 150 and 249 at
// 299. Row 148 lies between the stretched area and the strip, and neither drawing may touch it.
TEST_F(CanvasTest, StretchedStripMakesTheGradientAndSparesRow148) {
  ClearToGradient();
  EXPECT_EQ(At(0, 0), Grey(100));
  EXPECT_EQ(At(150, 147), Grey(175));
  EXPECT_EQ(At(299, 0), Grey(249));
  for (int x = 0; x < 300; ++x) {
    ASSERT_EQ(At(x, 149), Grey(x / 2 + 100)) << "strip x=" << x;
    ASSERT_EQ(At(x, 148), kBackColour) << "row 148 x=" << x;
    for (int y = 0; y < 148; ++y) ASSERT_EQ(At(x, y), At(x, 149)) << x << "," << y;
  }
}

// Drawn with a 2-pixel pen, a line on row 149 would straddle it and spill into row 148. The strip
// has to stay one row high whatever pen was set before.
TEST_F(CanvasTest, StripIgnoresAWidePen) {
  canvas.SetPenWidth(2);
  canvas.DrawBackgroundStrip();
  for (int x = 0; x < 300; ++x) ASSERT_EQ(At(x, 149), Grey(x / 2 + 100)) << x;
  EXPECT_EQ(At(0, 148), kBackColour);
}

TEST_F(CanvasTest, StretchClearTouchesOnlyItsColumnsOfRows0To147) {
  struct Case {
    int width;
    int columns;  // columns expected to change
  };
  // Widths outside the image are clamped: -3 clears nothing and 400 clears all 300 columns.
  for (const Case& c : {Case{4, 4}, Case{1, 1}, Case{226, 226}, Case{300, 300}, Case{0, 0},
                        Case{-3, 0}, Case{400, 300}}) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    CairoCanvas fresh;
    fresh.DrawBackgroundStrip();
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    const uint64_t version = fresh.GetImage().version;
    fresh.StretchClear(c.width);
    const Image& img = fresh.GetImage();
    // The expected list is built from the columns whose strip colour differs from the back colour,
    // because Changed cannot see the others.
    std::vector<Pixel> expected;  // columns 174 and 175 are grey 187 already
    for (const Pixel& px : Block(0, 0, c.columns - 1, 147)) {
      ASSERT_EQ(img.At(px.x, px.y), img.At(px.x, 149)) << px.x << "," << px.y;
      if (img.At(px.x, 149) != kBackColour) expected.push_back(px);
    }
    EXPECT_EQ(Changed(before, img), expected);
    // The version rises even for widths 0 and -3, where no pixel changes.
    EXPECT_GT(img.version, version);
  }
}

// The text is drawn in palette colour 12. Shapes given no colour must still come out black and not
// inherit the colour last used. Column 260 is the rightmost point of the circle, 250 + 10.
TEST_F(CanvasTest, UncolouredLineAfterColouredTextIsBlack) {
  canvas.DrawText("Perfect!!     ", 10, 10, 12, 12);
  canvas.DrawLine(20, 100, 200, 100);
  canvas.DrawCircle(250, 100, 10);
  EXPECT_EQ(At(20, 100), kBlack);
  EXPECT_EQ(At(200, 100), kBlack);
  EXPECT_EQ(At(260, 100), kBlack);
}

// A line covers exactly the pixels at its integer coordinates, end pixels
// included; an even pen straddles the line.
TEST_F(CanvasTest, UprightAndLevelLinesLandOnTheirPixels) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    int pen;
    std::vector<Pixel> expected;
  };
  // With a 2-pixel pen the level line at y = 60 covers rows 59 and 60. Lines that run past the
  // image lose only the outside part: the one from (299, 149) to (299, 150) leaves a single pixel.
  const std::vector<Case> cases = {
      {"bar line", 5, 40, 5, 130, 1, Block(5, 40, 5, 130)},
      {"reversed", 5, 130, 5, 40, 1, Block(5, 40, 5, 130)},
      {"level", 21, 98, 121, 98, 1, Block(21, 98, 121, 98)},
      {"a point", 7, 7, 7, 7, 1, Block(7, 7, 7, 7)},
      {"2-pixel level", 0, 60, 10, 60, 2, Block(0, 59, 10, 60)},
      {"past the edges", -40, 75, 400, 75, 1, Block(0, 75, 299, 75)},
      {"strip-like, half outside", 299, 149, 299, 150, 1, Block(299, 149, 299, 149)},
      {"wholly outside", 310, 10, 310, 90, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CairoCanvas fresh;
    fresh.SetPenWidth(c.pen);
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    fresh.DrawLine(c.x1, c.y1, c.x2, c.y2, Colour::Palette(8));
    // Comparing the whole list catches pixels painted beside the line or beyond its ends as well
    // as missing ones.
    EXPECT_EQ(Changed(before, fresh.GetImage()), c.expected);
    for (const Pixel& px : c.expected) ASSERT_EQ(fresh.GetImage().At(px.x, px.y), kPalette[8]);
  }
}

// Shapes are not antialiased: on a plain background only the background,
// the fill colour and the pen colour may appear.
TEST_F(CanvasTest, ShapesUseOnlyTheirOwnColours) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&);
    std::set<uint32_t> allowed;
  };
  const uint32_t back = Packed(kBackColour), fill = Packed(kFillColour);
  // Black packs to 0, so the plain number stands for Packed(kBlack).
  const uint32_t yellow = Packed(kPalette[14]), black = 0;
  const std::vector<Case> cases = {
      {"diagonal line", [](Canvas& c) { c.DrawLine(3.3f, 7.1f, 290.6f, 141.2f, Colour::Palette(14)); },
       {back, yellow}},
      {"steep 2-pixel line", [](Canvas& c) { c.SetPenWidth(2); c.DrawLine(100, 0, 110, 149); },
       {back, black}},
      {"small note", [](Canvas& c) { c.SetFillMode(FillMode::Solid); c.DrawCircle(60.5f, 85, 7.5f); },
       {back, fill, black}},
      {"flash rings", [](Canvas& c) {
         // Each step draws two neighbouring radii, so the rings run from 15 to 31 and those from
         // 16 to 30 are drawn twice. Blending at the edges would show up here as in-between
         // shades.
         for (int i = 0; i <= 15; ++i) {
           c.DrawCircle(50, 85, 15.0f + i, Colour::Palette(14));
           c.DrawCircle(50, 85, 16.0f + i, Colour::Palette(14));
         }
       },
       {back, yellow}},
      {"fractional gauge", [](Canvas& c) {
         // The right edge falls at 150 + 69.375 = 219.375, inside a pixel, and the frame's corners
         // are fractional too. Neither may produce a mixed colour.
         c.FillBox(150, 5, 150 + 333.0f / 480 * 100, 20, Colour::FromRgb(kGaugeColour));
         c.DrawBox(150.25f, 5.5f, 250.75f, 20.5f);
       },
       {back, Packed(kGaugeColour), black}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CairoCanvas fresh;
    c.draw(fresh);
    const std::set<uint32_t> seen = ColoursIn(fresh.GetImage());
    // std::includes needs both ranges sorted, which std::set guarantees. It accepts a missing
    // colour and rejects an extra one.
    EXPECT_TRUE(std::includes(c.allowed.begin(), c.allowed.end(), seen.begin(), seen.end()));
    // An untouched canvas holds just the back colour and would pass the subset check, so at least
    // two colours are required.
    EXPECT_GT(seen.size(), 1u) << "nothing drawn";
  }
}

// The line falls 25 rows over 50 columns, so at column 35 it has come down 12.5 rows, to 22.5, and
// row 22 must be covered. Row 30 in the same column is well clear of it.
TEST_F(CanvasTest, DiagonalLineReachesBothEnds) {
  canvas.DrawLine(10, 10, 60, 35, Colour::Palette(4));
  EXPECT_EQ(At(10, 10), kPalette[4]);
  EXPECT_EQ(At(60, 35), kPalette[4]);
  EXPECT_EQ(At(35, 22), kPalette[4]);
  EXPECT_EQ(At(35, 30), kBackColour);
}

TEST_F(CanvasTest, DrawBoxFillsItsInteriorOnlyWhenSolid) {
  for (FillMode mode : {FillMode::Solid, FillMode::Transparent}) {
    SCOPED_TRACE(mode == FillMode::Solid ? "solid" : "transparent");
    CairoCanvas fresh;
    fresh.DrawBackgroundStrip();
    fresh.StretchClear(300);
    fresh.SetFillMode(mode);
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    // Both corners belong to the box: columns 150 to 250 and rows 5 to 20 carry the frame.
    fresh.DrawBox(150, 5, 250, 20);
    const Image& img = fresh.GetImage();
    for (int x = 150; x <= 250; ++x) {
      ASSERT_EQ(img.At(x, 5), kBlack) << x;
      ASSERT_EQ(img.At(x, 20), kBlack) << x;
    }
    for (int y = 5; y <= 20; ++y) {
      ASSERT_EQ(img.At(150, y), kBlack) << y;
      ASSERT_EQ(img.At(250, y), kBlack) << y;
    }
    // The gradient has no black pixel, so the whole black frame shows up as changed and can be
    // counted.
    const std::vector<Pixel> changed = Changed(before, img);
    if (mode == FillMode::Solid) {
      for (const Pixel& px : Block(151, 6, 249, 19))
        ASSERT_EQ(img.At(px.x, px.y), kFillColour) << px.x << "," << px.y;
      for (const Pixel& px : changed) {
        ASSERT_TRUE(px.x >= 150 && px.x <= 250 && px.y >= 5 && px.y <= 20) << px.x << "," << px.y;
      }
    } else {
      // Two rows of 101 pixels and two columns of 14, rows 6 to 19, make 230; the corners are
      // counted with the rows. Column 200 inside the frame keeps its gradient grey, 200 / 2 + 100
      // = 200.
      EXPECT_EQ(changed.size(), 2u * 101 + 2u * 14);  // the frame alone
      EXPECT_EQ(img.At(200, 12), Grey(200));
    }
  }
}

// A 2-pixel pen covers the row of the coordinate and the one above it: rows 59 and 60 for y = 60,
// rows 109 and 110 for y = 110. The fill is left with rows 61 to 108. The left edge at x = -1 lies
// outside the image, so column 0 already shows the lane's inside.
TEST_F(CanvasTest, LaneBoxWithTwoPixelPenHasEdgesAroundItsRows) {
  ClearToGradient();
  canvas.SetFillMode(FillMode::Solid);
  canvas.SetPenWidth(2);
  canvas.DrawBox(-1, 60, 300, 110);
  canvas.SetPenWidth(1);
  // The right edge at x = 300 straddles the last column; check inside it.
  for (int x : {0, 150, 298}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(At(x, 58), Grey(x / 2 + 100));
    EXPECT_EQ(At(x, 59), kBlack);
    EXPECT_EQ(At(x, 60), kBlack);
    EXPECT_EQ(At(x, 61), kFillColour);
    EXPECT_EQ(At(x, 108), kFillColour);
    EXPECT_EQ(At(x, 109), kBlack);
    EXPECT_EQ(At(x, 110), kBlack);
    EXPECT_EQ(At(x, 111), Grey(x / 2 + 100));
  }
}

TEST_F(CanvasTest, FillBoxPaintsItsOwnColourWhateverTheMode) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    FillMode mode;
    Colour colour;
    Rgb expected;
    std::vector<Pixel> covered;
  };
  // The box includes the pixel in which its far corner falls. Half a gauge ends at 150 + 50 = 200
  // and covers column 200; a life of 1 ends at about 150.2 and still shows column 150. The corners
  // may come in either order, and x = 300 is cut at column 299.
  const std::vector<Case> cases = {
      {"gauge half", 150, 5, 150 + 240.0f / 480 * 100, 20, FillMode::Transparent,
       Colour::FromRgb(kGaugeColour), kGaugeColour, Block(150, 5, 200, 20)},
      {"gauge of life 1", 150, 5, 150 + 1.0f / 480 * 100, 20, FillMode::Transparent,
       Colour::FromRgb(kGaugeColour), kGaugeColour, Block(150, 5, 150, 20)},
      {"solid mode, palette", 10, 10, 20, 15, FillMode::Solid, Colour::Palette(13), kPalette[13],
       Block(10, 10, 20, 15)},
      {"corners swapped", 20, 15, 10, 10, FillMode::Solid, Colour::Palette(3), kPalette[3],
       Block(10, 10, 20, 15)},
      {"game-over band", 0, 60, 300, 110, FillMode::Transparent, Colour::FromRgb(kBackColour),
       kBackColour, Block(0, 60, 299, 110)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CairoCanvas fresh;
    fresh.DrawBackgroundStrip();
    fresh.StretchClear(300);
    fresh.SetFillMode(c.mode);
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    fresh.FillBox(c.x1, c.y1, c.x2, c.y2, c.colour);
    const Image& img = fresh.GetImage();
    std::vector<Pixel> changed = Changed(before, img);
    // Pixels that already had the colour do not show as changed.
    std::vector<Pixel> expected;
    for (const Pixel& px : c.covered) {
      ASSERT_EQ(img.At(px.x, px.y), c.expected) << px.x << "," << px.y;
      // For the game-over band this leaves out columns 174 and 175, where the gradient already
      // equals the back colour.
      if (before[px.y * 300 + px.x] != Packed(c.expected)) expected.push_back(px);
    }
    EXPECT_EQ(changed, expected);
  }
}

TEST_F(CanvasTest, CircleOutlineInItsColourAndInteriorOnlyWhenSolid) {
  for (FillMode mode : {FillMode::Solid, FillMode::Transparent}) {
    SCOPED_TRACE(mode == FillMode::Solid ? "solid" : "transparent");
    CairoCanvas fresh;
    fresh.SetFillMode(mode);
    fresh.DrawLine(100, 60, 100, 110, Colour::Palette(8));  // a grid line under the note
    fresh.DrawCircle(100, 85, 15);
    fresh.DrawCircle(200, 85, 15, Colour::Palette(15));
    const Image& img = fresh.GetImage();
    // These are the four outermost points of the circle, 15 pixels left, right, above and below
    // its centre.
    for (const Pixel& px : {Pixel{85, 85}, Pixel{115, 85}, Pixel{100, 70}, Pixel{100, 100}})
      EXPECT_EQ(img.At(px.x, px.y), kBlack) << px.x << "," << px.y;
    EXPECT_EQ(img.At(215, 85), kPalette[15]);
    EXPECT_EQ(img.At(184, 85), kBackColour);  // just outside
    const Rgb inside = mode == FillMode::Solid ? kFillColour : kBackColour;
    EXPECT_EQ(img.At(200, 85), inside);
    // This point is 10 across and 5 up from the centre, about 11.2 away, so it lies inside the
    // radius of 15.
    EXPECT_EQ(img.At(210, 80), inside);
    // A solid note hides the grid line inside it.
    EXPECT_EQ(img.At(100, 85), mode == FillMode::Solid ? kFillColour : kPalette[8]);
  }
}

// Rings and discs sampled at pixel centres: a ring pixel lies within half a
// pen of the radius, an interior pixel nearer than the radius. The outline of
// an odd pen is centred on the pixel at the given point, an even one on its
// top-left corner.
TEST_F(CanvasTest, CirclesCoverThePixelsByDistanceFromTheCentre) {
  // The expected image is computed from distances alone, independently of how the canvas draws,
  // and every pixel is compared with it. The cases cover a fractional centre and radius, an even
  // pen and circles cut by the image's edges.
  struct Case {
    float x, y, radius;
    int pen;
    FillMode mode;
  };
  for (const Case& c : {Case{50, 85, 15, 1, FillMode::Transparent},
                        Case{60.5f, 85, 7.5f, 1, FillMode::Solid},
                        Case{50, 85, 31, 1, FillMode::Transparent},
                        Case{100, 75, 15, 2, FillMode::Solid},
                        Case{-5, 10, 15, 1, FillMode::Solid},
                        Case{290, 145, 12, 1, FillMode::Solid}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " r" +
                 std::to_string(c.radius) + " pen " + std::to_string(c.pen));
    CairoCanvas fresh;
    fresh.SetPenWidth(c.pen);
    fresh.SetFillMode(c.mode);
    fresh.DrawCircle(c.x, c.y, c.radius, Colour::Palette(2));
    // With pen 1 and centre 50, pixel 65 has its centre at 65.5, exactly 15 from 50.5, so it is on
    // the ring of radius 15. With pen 2 and centre 100 the offset is 0, and pixels 114 and 115 lie
    // about 14.5 and 15.5 away, both within the ring from 14 to 16.
    const double o = c.pen % 2 != 0 ? 0.5 : 0.0;
    const double half = c.pen / 2.0;
    int ring = 0;
    for (int y = 0; y < Image::kHeight; ++y)
      for (int x = 0; x < Image::kWidth; ++x) {
        const double d = std::hypot(x + 0.5 - (c.x + o), y + 0.5 - (c.y + o));
        Rgb expected = kBackColour;
        if (c.mode == FillMode::Solid && d < c.radius) expected = kFillColour;
        // The ring is tested after the fill and overrides it, because the inner half of the pen
        // covers the edge of the disc. The lower bound is included and the upper one is not.
        if (d >= c.radius - half && d < c.radius + half) expected = kPalette[2], ++ring;
        ASSERT_EQ(fresh.GetImage().At(x, y), expected) << x << "," << y << " at " << d;
      }
    // Makes sure that some of the ring lies on the image, so a case cannot pass on background
    // alone.
    EXPECT_GT(ring, 0);
  }
}

TEST_F(CanvasTest, ShapesFarOutsideTheAreaAreClipped) {
  const std::vector<uint32_t> before = Pixels();
  canvas.DrawCircle(-1000, -1000, 15);
  // At column 0 this line is at y = 550 and it never rises above 500, so it passes wholly below
  // the image.
  canvas.DrawLine(-5000, 500, 5000, 600);
  canvas.DrawBox(1e7f, 1e7f, 2e7f, 2e7f);
  canvas.FillBox(-1e9f, -1e9f, -1e8f, -1e8f, Colour::Palette(1));
  EXPECT_TRUE(Changed(before, canvas.GetImage()).empty());
  // Huge coordinates on both sides must be cut to the image without wrapping round, which leaves
  // the entire image in one colour.
  canvas.FillBox(-1e9f, -1e9f, 1e9f, 1e9f, Colour::Palette(1));
  EXPECT_EQ(ColoursIn(canvas.GetImage()), std::set<uint32_t>{Packed(kPalette[1])});
}

// Each changed pixel must be the background blended towards the text colour
// by one coverage value for all three channels.
void ExpectBlendsOf(const std::vector<Pixel>& changed, const Image& img, Rgb back, Rgb colour) {
  for (const Pixel& px : changed) {
    const Rgb got = img.At(px.x, px.y);
    const int ch_got[3] = {got.r, got.g, got.b};
    const int ch_back[3] = {back.r, back.g, back.b};
    const int ch_col[3] = {colour.r, colour.g, colour.b};
    // Coverage is worked back from a channel in which the two colours differ by more than 50,
    // since a small difference would give too coarse a quotient. A channel that goes from 187 to 0
    // and reads 140 gives 47 / 187, about 0.25. If several channels qualify, the last one counts;
    // if none does, -1 remains and the next check fails.
    double alpha = -1;
    for (int i = 0; i < 3; ++i)
      if (ch_col[i] != ch_back[i] && std::abs(ch_col[i] - ch_back[i]) > 50)
        alpha = double(ch_got[i] - ch_back[i]) / (ch_col[i] - ch_back[i]);
    ASSERT_GE(alpha, -0.01) << px.x << "," << px.y;
    ASSERT_LE(alpha, 1.01) << px.x << "," << px.y;
    // That one coverage must explain all three channels to within 2 levels, which leaves room for
    // rounding. Coverage that differed by channel, as in subpixel rendering, would fail here.
    for (int i = 0; i < 3; ++i)
      ASSERT_NEAR(ch_got[i], ch_back[i] + alpha * (ch_col[i] - ch_back[i]), 2.0)
          << "channel " << i << " at " << px.x << "," << px.y;
  }
}

TEST_F(CanvasTest, TrailingSpacesOfAWordChangeNothing) {
  // Drawn twice, the "Miss" alone and the word as stored, on the same ground.
  std::vector<uint32_t> plain, stored;
  // Declared outside the loop, so the measurements below use the list from the second pass, the
  // word with its spaces.
  std::vector<Pixel> changed;
  for (std::string_view word : {std::string_view("Miss"), std::string_view("Miss    ")}) {
    CairoCanvas fresh;
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    fresh.DrawText(word, 30, 40, 6, 12);
    (word.size() == 4 ? plain : stored) = fresh.GetImage().pixels;
    changed = Changed(before, fresh.GetImage());
    ExpectBlendsOf(changed, fresh.GetImage(), kBackColour, kPalette[6]);
  }
  EXPECT_EQ(plain, stored);
  ASSERT_FALSE(changed.empty());
  // The bounds start at the opposite ends, so the first changed pixel replaces all four.
  int max_x = 0, min_x = 300, min_y = 150, max_y = 0;
  for (const Pixel& px : changed) {
    max_x = std::max(max_x, px.x), min_x = std::min(min_x, px.x);
    min_y = std::min(min_y, px.y), max_y = std::max(max_y, px.y);
  }
  // Four bold 12-point letters (16 px) are some 30..45 px wide.
  EXPECT_GE(min_x, 29);
  EXPECT_GT(max_x - min_x, 20);
  EXPECT_LT(max_x, 30 + 50);
  // The given y is the top of the text's box and not its baseline, so no ink may lie above row 40.
  EXPECT_GE(min_y, 40);
  EXPECT_LT(max_y, 40 + 25);
}

TEST_F(CanvasTest, TextBlendsOverWhatIsBehindIt) {
  ClearToGradient();
  const std::vector<uint32_t> before = Pixels();
  canvas.DrawText("Great!     ", 29, 30, 9, 12);
  const std::vector<Pixel> changed = Changed(before, canvas.GetImage());
  ASSERT_FALSE(changed.empty());
  for (const Pixel& px : changed) {
    SCOPED_TRACE(px.x);
    // The ground differs from column to column, so each pixel is checked alone against the grey of
    // its own column.
    ExpectBlendsOf({px}, canvas.GetImage(), Grey(px.x / 2 + 100), kPalette[9]);
  }
}

// Blank, empty and off-screen texts paint nothing, yet each of the five calls still counts as a
// drawing and raises the version by one.
TEST_F(CanvasTest, TextOfOnlySpacesOrOutsideChangesNothing) {
  const std::vector<uint32_t> before = Pixels();
  const uint64_t version = canvas.GetImage().version;
  canvas.DrawText("     ", 10, 10, 12, 12);
  canvas.DrawText("", 10, 10, 12, 12);
  // Four full-width characters at 24 points are 32 pixels each, so the prompt ends near column
  // -122.
  canvas.DrawText("記憶せよ", -250, 70, 9, 24);  // a prompt still off to the left
  canvas.DrawText("GAME OVER", 300, 60, 15, 24);
  canvas.DrawText("0", 10, -100, 15, 12);
  EXPECT_TRUE(Changed(before, canvas.GetImage()).empty());
  EXPECT_EQ(canvas.GetImage().version, version + 5);
}

// A text cut by an edge shows exactly the part of it that lies inside.
TEST_F(CanvasTest, TextCutByAnEdgeKeepsItsVisiblePart) {
  struct Case {
    int x, y;
  };
  // At this place the text, about 128 by 32 pixels, fits wholly inside the image, so it can serve
  // as the uncut reference.
  const int home_x = 100, home_y = 60;
  CairoCanvas home;
  home.DrawText("記憶せよ", home_x, home_y, 9, 24);
  for (const Case& c : {Case{-20, 70}, Case{-90, 60}, Case{100, -10}, Case{250, 130}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    CairoCanvas cut;
    const std::vector<uint32_t> before = cut.GetImage().pixels;
    cut.DrawText("記憶せよ", c.x, c.y, 9, 24);
    const std::vector<Pixel> changed = Changed(before, cut.GetImage());
    ASSERT_FALSE(changed.empty());
    for (int y = 0; y < Image::kHeight; ++y)
      for (int x = 0; x < Image::kWidth; ++x) {
        // Shifts a pixel of the cut text back to its place in the reference: with the text at
        // (-20, 70), pixel (0, 70) corresponds to (120, 60). A place that falls off the reference
        // image holds no text, so the back colour is expected there.
        const int hx = x - c.x + home_x, hy = y - c.y + home_y;
        const bool inside = hx >= 0 && hx < Image::kWidth && hy >= 0 && hy < Image::kHeight;
        ASSERT_EQ(cut.GetImage().At(x, y), inside ? home.GetImage().At(hx, hy) : kBackColour)
            << x << "," << y;
      }
  }
}

TEST_F(CanvasTest, JapaneseTextsRenderWithACjkFace) {
  EXPECT_NE(canvas.Face().family.find("CJK"), std::string::npos) << canvas.Face().family;
  EXPECT_TRUE(canvas.Face().preferred);
  EXPECT_TRUE(canvas.Face().shows_japanese);
  // Collects the finished images. A face without these characters would tend to draw the same
  // placeholder for each, and texts of equal length would then fall together in the set.
  std::set<std::vector<uint32_t>> images;
  for (std::string_view text : {"記憶せよ", "入力せよ", "記憶（易）", "記憶（難）", "入力", "一位",
                                "ニ位", "三位", "●"}) {
    SCOPED_TRACE(std::string(text));
    CairoCanvas fresh;
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    fresh.DrawText(text, 40, 70, 12, 24);
    const std::vector<Pixel> changed = Changed(before, fresh.GetImage());
    EXPECT_GT(changed.size(), 20u);
    ExpectBlendsOf(changed, fresh.GetImage(), kBackColour, kPalette[12]);
    images.insert(fresh.GetImage().pixels);
  }
  EXPECT_EQ(images.size(), 9u) << "two texts drew the same pixels";
}

TEST_F(CanvasTest, PointSizeScalesTheText) {
  int previous_height = 0;
  for (uint8_t size : {12, 18, 24, 36}) {
    SCOPED_TRACE(int{size});
    CairoCanvas fresh;
    const std::vector<uint32_t> before = fresh.GetImage().pixels;
    fresh.DrawText("Beatrecall", 0, 0, 0, size);
    int top = 150, bottom = -1;
    // If nothing were drawn, the starting values would give a height of -150 and fail the checks
    // below.
    for (const Pixel& px : Changed(before, fresh.GetImage()))
      top = std::min(top, px.y), bottom = std::max(bottom, px.y);
    const int height = bottom - top + 1;
    // "B" to "l" spans the cap height: about 0.73 of the 96-dpi pixel size.
    EXPECT_NEAR(height, size * 96.0 / 72.0 * 0.73, size * 0.2);
    EXPECT_GT(height, previous_height);
    previous_height = height;
  }
}

#if defined(__SSE2__)
// The four-at-a-time blend must give the plain loop's pixels: every coverage
// run (empty, full, mixed, a tail shorter than four) over varied backgrounds.
TEST(BlendSpanTest, Sse2AndPlainPathsGiveTheSamePixels) {
  // A fixed seed makes every run test the same data. The shift drops the lowest bits, which repeat
  // after short periods in a generator of this kind.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // The lengths cover no pixels, less than one group of four, whole groups, and groups with a
  // remainder: 13 is three groups and one pixel over.
  for (int n : {0, 1, 3, 4, 5, 7, 8, 13, 64, 299}) {
    for (int pattern = 0; pattern < 6; ++pattern) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " pattern=" << pattern);
      std::vector<uint8_t> alpha(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const uint32_t r = next();
        switch (pattern) {
          case 0: alpha[i] = 0; break;
          case 1: alpha[i] = 255; break;
          case 2: alpha[i] = static_cast<uint8_t>(r); break;
          case 3: alpha[i] = (i / 4) % 2 ? 255 : 0; break;  // whole groups either way
          // About a quarter of the pixels are empty, a quarter full and the rest arbitrary, so
          // single groups mix all the kinds.
          case 4: alpha[i] = (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : static_cast<uint8_t>(r >> 4); break;
          default: alpha[i] = static_cast<uint8_t>(1 + (r % 254)); break;  // never 0 or 255
        }
      }
      std::vector<uint32_t> plain(static_cast<size_t>(n));
      // The top byte stays zero, as in the image's own pixels.
      for (uint32_t& p : plain) p = next() & 0x00FFFFFFu;
      // Both paths must start from the same background, so the copy is taken before either blend
      // runs.
      std::vector<uint32_t> sse2 = plain;
      const uint32_t full = next() & 0x00FFFFFFu;
      BlendSpanPlain(plain.data(), alpha.data(), n, full);
      BlendSpanSse2(sse2.data(), alpha.data(), n, full);
      EXPECT_EQ(sse2, plain);
    }
  }
}
#endif

// The rows of a mask that hold any ink, counted from the em box's top.
std::pair<int, int> InkRows(const TextPainter::Glyphs& g) {
  // A mask without ink returns INT_MAX and INT_MIN, which no range check would mistake for real
  // rows. Rows are stepped by the stride, which may exceed the width, and dy shifts them from the
  // mask's own top to that of the em box.
  int top = INT_MAX, bottom = INT_MIN;
  for (int y = 0; y < g.mask.height; ++y)
    for (int x = 0; x < g.mask.width; ++x)
      if (g.mask.alpha[y * g.mask.stride + x] != 0) {
        top = std::min(top, g.dy + y);
        bottom = std::max(bottom, g.dy + y);
      }
  return {top, bottom};
}

// The baseline lies em x A / (A - D) below y, in whole pixels, with A and D
// the face's typographic ascender and descender: 880 and -120 of 1000 in the
// CJK faces, 1556 and -492 of 2048 in DejaVu Sans, a fallback whose A - D is
// one em too. "H" stands on the baseline, so its last row is the one above.
TEST(TextPlacementTest, BaselineLiesTheFacesAscentBelowTheTop) {
  struct Case {
    const char* face;
    uint8_t size;
    int drop;
  };
  // At 12 points the em is 16 pixels and 16 x 0.88 = 14.08 gives 14. At 22 points 29.33 x 0.88 =
  // 25.8 gives 26, which shows that the result is rounded and not cut off. DejaVu Sans at 12
  // points gives 16 x 0.76 = 12.2, hence 12.
  const std::vector<Case> cases = {
      {kPreferredFace, 12, 14}, {kPreferredFace, 13, 15}, {kPreferredFace, 18, 21},
      {kPreferredFace, 22, 26}, {kPreferredFace, 24, 28}, {kPreferredFace, 36, 42},
      {"DejaVu Sans", 12, 12},  {"DejaVu Sans", 22, 22},  {"DejaVu Sans", 36, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " size " + std::to_string(c.size));
    ::testing::internal::CaptureStderr();
    TextPainter painter(c.face);
    ::testing::internal::GetCapturedStderr();
    // A fallback face has other proportions, so its numbers would say nothing about this case. The
    // failure is recorded and the remaining faces are still measured.
    if (!painter.Face().preferred) {
      ADD_FAILURE() << c.face << " is not installed";
      continue;
    }
    EXPECT_EQ(painter.BaselineDrop(c.size), c.drop);
    EXPECT_EQ(InkRows(painter.Find("H", c.size)).second, c.drop - 1);
  }
}

// Every Japanese text fills the em box from its top at y, and no more: the
// screens put lines right under a 16-pixel cell.
TEST(TextPlacementTest, JapaneseTextsFillTheirEmBox) {
  TextPainter painter;
  for (uint8_t size : {12, 24}) {
    const int em = size * 4 / 3;  // 96 dpi
    for (std::string_view text : {"記憶せよ", "入力せよ", "記憶（易）", "記憶（難）", "入力",
                                  "一位", "ニ位", "三位", "●"}) {
      SCOPED_TRACE(std::string(text) + " size " + std::to_string(size));
      const auto [top, bottom] = InkRows(painter.Find(text, size));
      // Up to two blank rows are allowed at the top and at the bottom: for a 16-pixel em the ink
      // must start in rows 0 to 2 and end in rows 13 to 15.
      EXPECT_GE(top, 0);
      EXPECT_LE(top, 2);
      EXPECT_LE(bottom, em - 1);
      EXPECT_GE(bottom, em - 3);
    }
  }
}

// The screens count on Latin letters and digits half an em wide: 8 px a
// character at 12 points. Doubling a letter moves its ink's right edge by
// exactly its advance.
TEST(TextPlacementTest, LatinLettersAndDigitsAreHalfAnEmWide) {
  TextPainter painter;
  const std::string letters =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.!-";
  for (uint8_t size : {12, 18, 24}) {
    for (char ch : letters) {
      const std::string one(1, ch), two(2, ch);
      SCOPED_TRACE(one + " size " + std::to_string(size));
      const TextPainter::Glyphs a = painter.Find(one, size);
      const int width_one = a.mask.width, left_one = a.dx;
      const TextPainter::Glyphs b = painter.Find(two, size);
      // The first letter must start at the same place in both texts; otherwise the difference in
      // width would not be the advance.
      EXPECT_EQ(b.dx, left_one);
      // Half an em is size x 4 / 3 / 2 pixels: 8, 12 and 16 for the three sizes. The blank space
      // beside the letter cancels out in the difference.
      EXPECT_EQ(b.mask.width - width_one, size * 2 / 3);
    }
  }
}

TEST(TextPainterTest, FaceWarningNamesTheFaceInUseAndThePackage) {
  // FaceWarning stays silent only when the face is the wanted one and also shows Japanese; the
  // fourth case has the right name and still gets a warning.
  struct Case {
    const char* name;
    TextFace face;
    std::vector<std::string> says;  // empty: no line at all
  };
  const std::vector<Case> cases = {
      {"the wanted face", {"Wanted Face", true, true, 0.88}, {}},
      {"a Japanese fallback",
       {"Other CJK", false, true, 0.88},
       {"\"Wanted Face\" Bold not found", "\"Other CJK\"", "fonts-noto-cjk brings"}},
      {"a Latin fallback",
       {"DejaVu Sans", false, false, 0.76},
       {"\"DejaVu Sans\"", "no installed face shows the Japanese texts", "fonts-noto-cjk"}},
      {"the wanted face without Japanese",
       {"Wanted Face", true, false, 0.88},
       {"\"Wanted Face\" lacks Japanese", "install the package fonts-noto-cjk"}},
      {"no font at all", {"", false, false, 0.88}, {"no font is installed at all", "fonts-noto-cjk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = FaceWarning(c.face, "Wanted Face");
    if (c.says.empty()) {
      EXPECT_EQ(line, "");
      continue;
    }
    // A result of 0 from rfind with position 0 means that the line starts with the prefix. The
    // line carries no newline of its own.
    EXPECT_EQ(line.rfind("beatrecall: ", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    for (const std::string& part : c.says) EXPECT_NE(line.find(part), std::string::npos) << line;
  }
}

TEST(TextPainterTest, CacheStaysBoundedAndRedrawsEvictedTextsAlike) {
  // Copies the visible part of each row and skips the padding up to the stride, so two masks
  // compare equal by size, offset and ink even if their strides differ.
  auto masks_of = [](TextPainter& painter, const std::string& text) {
    const TextPainter::Glyphs g = painter.Find(text, 12);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < g.mask.height; ++y)
      bytes.insert(bytes.end(), g.mask.alpha + y * g.mask.stride,
                   g.mask.alpha + y * g.mask.stride + g.mask.width);
    return std::tuple(g.mask.width, g.mask.height, g.dx, g.dy, bytes);
  };
  // Twelve texts pass through four places, so at most four survive the first round and at least
  // eight must be drawn again in the second. The roomy painter can hold all twelve and supplies
  // the masks to compare with.
  TextPainter small(kPreferredFace, 4);
  TextPainter roomy(kPreferredFace, 64);
  auto text = [](int i) { return std::to_string(i * 1000) + " Combo!"; };
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(text(i));
      EXPECT_EQ(masks_of(small, text(i)), masks_of(roomy, text(i)));
      EXPECT_LE(small.CachedCount(), 4u);
    }
  // Shows that the comparison can tell texts apart and that the masks are not simply empty; a text
  // of spaces does give a mask of width 0.
  EXPECT_NE(masks_of(roomy, text(1)), masks_of(roomy, text(2)));
  EXPECT_GT(std::get<0>(masks_of(roomy, text(1))), 0);
  EXPECT_EQ(std::get<0>(masks_of(roomy, "   ")), 0);
}

TEST(TextPainterTest, MissingFaceFallsBackAndSaysSoOnce) {
  ::testing::internal::CaptureStderr();
  // The face is chosen and the warning printed while the painter is constructed, so the capture
  // has to surround this line.
  TextPainter painter("No Such Face Qzx");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(painter.Face().preferred);
  EXPECT_FALSE(painter.Face().family.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(painter.Face().family), std::string::npos) << err;
  EXPECT_NE(err.find("fonts-noto-cjk"), std::string::npos) << err;
  // The face it names is one that is installed.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(painter.Face().family.c_str()));
  // The list of properties ends with a null pointer, as the variadic call requires.
  FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
  // Asks fontconfig's current configuration for the installed fonts of that family. The set, the
  // object set and the pattern belong to the caller and are each destroyed below.
  FcFontSet* fonts = FcFontList(nullptr, pattern, family);
  EXPECT_GT(fonts != nullptr ? fonts->nfont : 0, 0) << painter.Face().family;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(family);
  FcPatternDestroy(pattern);
}

TEST(TextPainterTest, PreferredFaceSaysNothing) {
  ::testing::internal::CaptureStderr();
  TextPainter painter;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(painter.Face().preferred);
}

TEST_F(CanvasTest, EveryDrawingBumpsTheVersionAndPresentMarksTheImage) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&);
  };
  const Case cases[] = {
      {"line", [](Canvas& c) { c.DrawLine(0, 0, 5, 5); }},
      {"box", [](Canvas& c) { c.DrawBox(0, 0, 5, 5); }},
      {"fill box", [](Canvas& c) { c.FillBox(0, 0, 5, 5, Colour::Palette(1)); }},
      {"circle", [](Canvas& c) { c.DrawCircle(5, 5, 3); }},
      {"strip", [](Canvas& c) { c.DrawBackgroundStrip(); }},
      {"clear", [](Canvas& c) { c.StretchClear(300); }},
      {"text", [](Canvas& c) { c.DrawText("Lv.1", 100, 5, 0, 12); }},
  };
  // All cases share the fixture's canvas, so the version is read again before each one. A call
  // raises it by exactly one, even for a box, which has both a frame and an inside.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t version = canvas.GetImage().version;
    c.draw(canvas);
    EXPECT_EQ(canvas.GetImage().version, version + 1);
  }
  const uint64_t version = canvas.GetImage().version;
  EXPECT_EQ(canvas.GetImage().presents, 0u);
  canvas.Present();
  EXPECT_EQ(canvas.GetImage().presents, 1u);
  EXPECT_EQ(canvas.GetImage().version, version) << "presenting draws nothing";
}

// The window shows the canvas's own image, with what was drawn before the
// present, at the pump after it.
TEST_F(CanvasTest, PresentShowsTheCanvasImage) {
  AttachedImage window;
  window.Attach(canvas.GetImage());
  // Attaching alone makes the image due, before anything has been presented.
  ASSERT_EQ(window.Due(), &canvas.GetImage());
  canvas.FillBox(0, 0, 10, 10, Colour::Palette(10));
  canvas.Present();
  const Image* shown = window.Due();
  // The pointers are compared, not the pixels: the window refers to the canvas's image and holds
  // no copy of it.
  ASSERT_EQ(shown, &canvas.GetImage());
  EXPECT_TRUE(window.Presented());
  EXPECT_EQ(shown->pixels[0], Packed(kPalette[10]));
}

TEST(CanvasDeathTest, PaletteIndexPastFifteenIsAProgramFault) {
  // In this style the child process starts the test program afresh instead of continuing from a
  // bare fork, which matters if libraries have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Index 16 is the first one past the palette. This case goes through the text call and the next
  // through a shape's colour; both must end the process with a message that mentions the palette.
  EXPECT_DEATH(
      {
        CairoCanvas c;
        c.DrawText("x", 0, 0, 16, 12);
      },
      "palette");
  EXPECT_DEATH(
      {
        CairoCanvas c;
        c.DrawLine(0, 0, 9, 9, Colour::Palette(200));
      },
      "palette");
}

TEST_F(CanvasTest, WritesTheImageAsPng) {
  ClearToGradient();
  canvas.DrawText("Beatrecall", 60, 20, 14, 36);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The process id keeps test programs that run at the same time from writing to the same file.
  const std::string path = (dir / ("canvas_test_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(WriteImagePng(canvas.GetImage(), path));
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(read), 300);
  ASSERT_EQ(cairo_image_surface_get_height(read), 150);
  const unsigned char* data = cairo_image_surface_get_data(read);
  const int stride = cairo_image_surface_get_stride(read);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 300; ++x) {
      // Rows are found by cairo's stride, which need not equal the width. The mask drops the top
      // byte, which carries no colour in cairo's 24-bit format and is alpha in its 32-bit one.
      const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
      ASSERT_EQ(p, canvas.GetImage().pixels[y * 300 + x]) << x << "," << y;
    }
  // The data pointer belongs to the surface, so the surface may go only after the last comparison.
  cairo_surface_destroy(read);
  std::filesystem::remove(path);

  EXPECT_FALSE(WriteImagePng(canvas.GetImage(), "/nonexistent-dir/frame.png"));
  // Ten pixels cannot fill a 300 by 150 image, so the writer has to refuse it and report failure.
  Image broken;
  broken.pixels.resize(10);
  EXPECT_FALSE(WriteImagePng(broken, (dir / "canvas_test_broken.png").string()));
}

}  // namespace
}  // namespace br

// The blend of text over the image rounds to the nearest value at every
// coverage, whichever path (four pixels at once or one by one) a pixel takes.
TEST(BlendMaskTest, EveryCoverageBlendsToTheNearestValue) {
  // Every coverage, then four clear and four full pixels, then a tail of
  // three that is not a whole group of four.
  constexpr int kWidth = 267;
  std::vector<uint8_t> alpha(kWidth);
  for (int i = 0; i < kWidth; ++i)
    alpha[i] = static_cast<uint8_t>(i < 256 ? i : i < 260 ? 0 : i < 264 ? 255 : 200);
  const br::AlphaMask mask{alpha.data(), kWidth, 1, kWidth};
  for (const br::Rgb text : {br::Rgb{255, 0, 0}, br::Rgb{0, 0, 0}, br::Rgb{12, 200, 255}}) {
    br::Image image;
    for (int x = 0; x < br::Image::kWidth; ++x) {
      // Red rises while green falls and blue runs at half of red, so swapped channels would show.
      // The factor 7 makes neighbouring pixels differ.
      const uint32_t v = static_cast<uint32_t>(x * 7 % 256);
      image.pixels[x] = (v << 16) | ((255 - v) << 8) | (v / 2);
    }
    const br::Image before = image;
    br::BlendMask(image, mask, 0, 0, text);
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t a = alpha[x];
      const br::Rgb d = before.At(x, 0);
      auto mix = [&](uint8_t dc, uint8_t sc) {
        // Adding 127, half of 255 rounded down, before the division rounds to the nearest value. A
        // channel of 100 under black text at coverage 100 gives 15500 / 255 = 60.8, and (15500 +
        // 127) / 255 yields 61.
        return static_cast<uint8_t>((dc * (255 - a) + sc * a + 127) / 255);
      };
      const br::Rgb expected{mix(d.r, text.r), mix(d.g, text.g), mix(d.b, text.b)};
      ASSERT_EQ(image.At(x, 0), expected) << "x " << x << " coverage " << a;
      ASSERT_EQ(image.pixels[x] >> 24, 0u) << "x " << x;
    }
    // The pixels to the right of the mask, columns 267 to 299, must stay untouched; a path that
    // always wrote four at once would run over into them.
    for (int x = kWidth; x < br::Image::kWidth; ++x) ASSERT_EQ(image.pixels[x], before.pixels[x]);
  }
}
