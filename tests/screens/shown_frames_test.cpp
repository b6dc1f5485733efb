// The frames of a scripted game over are what the desktop window would show:
// the place and "PRESS SPACE KEY" are drawn without a present and reach the
// window at the pumps of the Space wait, so the last frame is the image the
// prompt waits on, not the last one presented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/replay/script.h"
#include "app/replay/scripted_platform.h"
#include "flow/program.h"
#include "game/game_state.h"
#include "game/host.h"
#include "render/cairo/cairo_canvas.h"
#include "render/image.h"
#include "sound/midi_output.h"
#include "store/hiscore_table.h"
#include "support/temp_dir.h"

#ifndef BR_SCREENS_DIR
#error "BR_SCREENS_DIR must name tests/screens"
#endif

namespace br {
namespace {

// The canvas of the run, noting the image at each present.
class PresentNoter final : public Canvas {
 public:
  explicit PresentNoter(CairoCanvas& real) : real_(real) {}
  void DrawLine(float x1, float y1, float x2, float y2, Colour c) override {
    real_.DrawLine(x1, y1, x2, y2, c);
  }
  void DrawBox(float x1, float y1, float x2, float y2) override { real_.DrawBox(x1, y1, x2, y2); }
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override {
    real_.FillBox(x1, y1, x2, y2, c);
  }
  void DrawCircle(float x, float y, float r, Colour c) override { real_.DrawCircle(x, y, r, c); }
  void SetFillMode(FillMode mode) override { real_.SetFillMode(mode); }
  void SetPenWidth(int width) override { real_.SetPenWidth(width); }
  void DrawBackgroundStrip() override { real_.DrawBackgroundStrip(); }
  void StretchClear(int width) override { real_.StretchClear(width); }
  void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t colour, uint8_t size) override {
    real_.DrawText(text, x, y, colour, size);
  }
  void Present() override {
    presented.push_back(real_.GetImage().pixels);
    real_.Present();
  }
  const Image& GetImage() const override { return real_.GetImage(); }

  std::vector<std::vector<uint32_t>> presented;

 private:
  CairoCanvas& real_;
};

TEST(ShownFrames, AScriptedGameOverEndsOnThePlaceAndThePrompt) {
  Script script;
  std::string error;
  ASSERT_TRUE(LoadScript(std::string(BR_SCREENS_DIR) + "/game_over.script", script, error)) << error;
  test::TempDir dir;  // no best list from elsewhere: the game takes the first place
  ScriptedPlatform platform(script, dir.File("hiscore.sav"));
  std::vector<std::vector<uint32_t>> frames;
  platform.WriteFramesTo(dir.Path(), [&](const Image& image, const std::string&) {
    frames.push_back(image.pixels);
    return true;
  });
  CairoCanvas cairo;
  PresentNoter canvas(cairo);
  SilentMidiOutput midi;
  Host host{platform, canvas, midi, nullptr};
  GameState g;
  HiScoreTable hi;
  RunProgram(host, g, hi);

  ASSERT_FALSE(frames.empty());
  ASSERT_FALSE(canvas.presented.empty());
  // The close comes during the prompt's Space wait: the window holds the
  // image as drawn last, place and prompt included.
  EXPECT_TRUE(frames.back() == cairo.GetImage().pixels) << "the last frame is not the image shown";
  EXPECT_FALSE(canvas.presented.back() == cairo.GetImage().pixels)
      << "the place and the prompt were presented after all: this test shows nothing";
  EXPECT_GT(frames.size(), canvas.presented.size());
  // The presented images reach the window in order, but for the last two,
  // drawn over before the next pump: the animation's last step by the final
  // "GAME OVER", and that by the place.
  std::vector<size_t> missing;  // counted from the last present, 1 the last
  size_t at = 0;
  for (size_t p = 0; p < canvas.presented.size(); ++p) {
    size_t next = at;
    while (next < frames.size() && frames[next] != canvas.presented[p]) ++next;
    if (next == frames.size()) {
      missing.push_back(canvas.presented.size() - p);
    } else {
      at = next;
    }
  }
  EXPECT_EQ(missing, (std::vector<size_t>{2, 1}));
}

}  // namespace
}  // namespace br
