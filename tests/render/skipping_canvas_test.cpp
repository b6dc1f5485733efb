// The canvas that leaves repeated frames unpainted: after every frame and at
// every look in between, its pixels are those of painting every call; it
// skips a frame only where painting it again changes nothing; a skipped
// frame leaves the image's version, so the window copies nothing.
#include "render/skipping_canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "render/image.h"
#include "render/palette.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/soft_canvas.h"
#include "render/title_frame.h"
#include "store/hiscore_table.h"
#include "support/temp_dir.h"

namespace br {
namespace {

// Draws on the first pixels of the image only: FillBox and StretchClear set
// pixels whatever they held, DrawLine and DrawText blend with what is there,
// DrawCircle sets a pixel to the pen's width.
class MarkCanvas final : public Canvas {
 public:
  void DrawLine(float x1, float, float, float, Colour) override { Touch(x1) += 1; }
  void DrawBox(float x1, float, float, float) override { Touch(x1) = 100; }
  void FillBox(float x1, float, float x2, float, Colour) override {
    Touch(x1) = static_cast<uint32_t>(x2);
  }
  void DrawCircle(float x, float, float, Colour) override {
    Touch(x) = static_cast<uint32_t>(pen_);
  }
  void SetFillMode(FillMode) override {}
  void SetPenWidth(int width) override { pen_ = width; }
  void DrawBackgroundStrip() override {}
  void StretchClear(int width) override {
    for (int x = 0; x < width; ++x) Touch(static_cast<float>(x)) = 0;
  }
  void Present() override { ++image_.presents; }
  void DrawText(std::string_view, int16_t x, int16_t, uint8_t, uint8_t) override {
    uint32_t& p = Touch(x);
    p = 2 * p + 1;
  }
  const Image& GetImage() const override { return image_; }

  int paints = 0;

 private:
  uint32_t& Touch(float x) {
    ++paints;
    ++image_.version;
    return image_.pixels[static_cast<size_t>(x)];
  }
  Image image_;
  int pen_ = 1;
};

// One call; Look asks for the pixels in the middle of a frame, as a pump does.
struct Call {
  enum Kind { Clear, Fill, Blend, Text, Circle, Pen, Look } kind;
  int a = 0, b = 0;
};

void Do(Canvas& c, const Call& call) {
  switch (call.kind) {
    case Call::Clear: c.StretchClear(call.a); break;
    case Call::Fill: c.FillBox(call.a, 0, call.b, 0, Colour::Palette(1)); break;
    case Call::Blend: c.DrawLine(call.a, 0, call.a, 0); break;
    case Call::Text: c.DrawText("x", static_cast<int16_t>(call.a), 0, 0, 12); break;
    case Call::Circle: c.DrawCircle(call.a, 0, 1); break;
    case Call::Pen: c.SetPenWidth(call.a); break;
    case Call::Look: break;
  }
}

using Frame = std::vector<Call>;

std::vector<Frame> Times(int n, const Frame& frame) { return std::vector<Frame>(n, frame); }
std::vector<Frame> Then(std::vector<Frame> a, const std::vector<Frame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  std::vector<Frame> frames;
  uint64_t skipped;
};

const Frame kCleared = {{Call::Clear, 10}, {Call::Fill, 3, 7}, {Call::Blend, 2}, {Call::Text, 4}};

const Frame kLonger = {{Call::Clear, 10}, {Call::Fill, 3, 7}, {Call::Blend, 2},
                       {Call::Text, 4},  {Call::Fill, 5, 9}};

class SkippingCanvasCases : public testing::TestWithParam<Case> {};

TEST_P(SkippingCanvasCases, PaintsWhatEveryCallWouldAndSkipsOnlyStillFrames) {
  MarkCanvas plain, inner;
  SkippingCanvas skipping(inner);
  AttachedImage window;
  window.Attach(inner.GetImage());
  window.Due();
  uint64_t skipped_before = 0;
  for (size_t f = 0; f < GetParam().frames.size(); ++f) {
    for (const Call& call : GetParam().frames[f]) {
      Do(plain, call);
      Do(skipping, call);
      if (call.kind == Call::Look) {
        window.Due();  // the pump's look, through the image alone
        ASSERT_EQ(inner.GetImage().pixels, plain.GetImage().pixels) << "frame " << f;
      }
    }
    plain.Present();
    skipping.Present();
    const bool skipped = skipping.SkippedFrames() != skipped_before;
    skipped_before = skipping.SkippedFrames();
    const Image* shown = window.Due();
    ASSERT_EQ(inner.GetImage().pixels, plain.GetImage().pixels) << "frame " << f;
    EXPECT_EQ(inner.GetImage().presents, plain.GetImage().presents);
    // A skipped frame is not copied to the window; any other frame drew.
    EXPECT_EQ(shown == nullptr, skipped) << "frame " << f;
  }
  EXPECT_EQ(skipping.SkippedFrames(), GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SkippingCanvasCases,
    testing::Values(
        // The second frame of a run is painted to see that it changes nothing.
        Case{"cleared_frames_repeated", Times(5, kCleared), 3},
        Case{"a_blend_repeated_is_painted_every_time", Times(4, {{Call::Blend, 2}}), 0},
        Case{"text_repeated_is_painted_every_time", Times(4, {{Call::Text, 2}}), 0},
        Case{"a_blend_beyond_the_clear", Times(4, {{Call::Clear, 5}, {Call::Blend, 7}}), 0},
        // Frame 1 draws with pen 1, the next ones with the pen it left.
        Case{"the_pen_a_frame_leaves",
             Times(4, {{Call::Circle, 1}, {Call::Pen, 2}, {Call::Fill, 5, 1}, {Call::Pen, 3}}), 1},
        Case{"a_look_in_a_repeated_frame",
             Then(Times(3, kCleared),
                  {{{Call::Clear, 10}, {Call::Look}, {Call::Fill, 3, 7}, {Call::Look},
                    {Call::Blend, 2}, {Call::Text, 4}},
                   kCleared, kCleared}),
             2},
        Case{"a_frame_that_ends_early", Then(Times(3, kCleared), {{{Call::Clear, 10}}, kCleared}),
             1},
        Case{"a_frame_that_goes_on", Then(Times(3, kCleared), {kLonger, kLonger, kLonger}), 2},
        Case{"a_changed_frame_after_skips",
             Then(Times(3, kCleared), {{{Call::Clear, 10}, {Call::Fill, 3, 8}}, kCleared}), 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The title as the game draws it, frame after frame, on the page's canvas:
// the same pixels as painting every frame, and from a run's third frame on
// nothing painted (the first frame of a run differs from the one before, the
// second is painted to see that it changes nothing).
TEST(SkippingCanvas, TheTitleIsPaintedTwiceThenLeftAlone) {
  std::string error;
  const std::string file = test::ReadBytes(BR_GLYPH_ATLAS);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  std::optional<GlyphAtlas> atlas_a = GlyphAtlas::FromBytes(bytes, error);
  std::optional<GlyphAtlas> atlas_b = GlyphAtlas::FromBytes(bytes, error);
  ASSERT_TRUE(atlas_a && atlas_b) << error;
  SoftCanvas plain(*atlas_a), inner(*atlas_b);
  SkippingCanvas skipping(inner);
  HiScoreTable hi{};
  hi.HiScore[1][0] = 123456;
  hi.HiLevel[1][0] = 12;
  plain.DrawBackgroundStrip();
  skipping.DrawBackgroundStrip();
  for (uint8_t mode : {0, 0, 0, 0, 1, 1, 1, 2}) {
    DrawTitleFrame(plain, hi, mode);
    plain.Present();
    DrawTitleFrame(skipping, hi, mode);
    skipping.Present();
    ASSERT_EQ(inner.GetImage().pixels, plain.GetImage().pixels) << "mode " << int{mode};
  }
  // The first frame has the strip too. Modes 0 0 0 0: the last one skipped;
  // 1 1 1: the last one; 2: none.
  EXPECT_EQ(skipping.SkippedFrames(), 2u);
}

}  // namespace
}  // namespace br
