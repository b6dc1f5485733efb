// Where the texts land on the real screens: the Cairo canvas under the whole
// program (scripted runs) or under the play screen alone, each text's ink
// taken as the pixels its own DrawText calls changed in the last frame. The
// checks hold the ink to a rectangle and keep it off the lines near it, so a
// font update that keeps the letters in their em box leaves them passing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/replay/script.h"
#include "app/replay/scripted_platform.h"
#include "flow/program.h"
#include "game/game_state.h"
#include "game/host.h"
#include "game/judge.h"
#include "game/setup.h"
#include "render/cairo/cairo_canvas.h"
#include "render/canvas.h"
#include "render/play_screen.h"
#include "sound/midi_output.h"
#include "store/hiscore_table.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

#ifndef BR_SCREENS_DIR
#error "BR_SCREENS_DIR must name tests/screens"
#endif

namespace br {
namespace {

// Pixel columns and rows, both ends included.
struct Box {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct Mark {
  const char* what;
  Box box;
};

struct Ink {
  std::vector<std::pair<int, int>> pixels;  // (x, y)
  Box Bounds() const {
    Box b{Image::kWidth, Image::kHeight, -1, -1};
    for (const auto& [x, y] : pixels)
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    return b;
  }
};

std::string Show(const Box& b) {
  return "columns " + std::to_string(b.left) + ".." + std::to_string(b.right) + ", rows " +
         std::to_string(b.top) + ".." + std::to_string(b.bottom);
}

// Passes every call to the real canvas and keeps, for each text drawn since
// the last clear, the pixels that drawing it changed.
class InkProbe final : public Canvas {
 public:
  struct TextCall {
    std::string text;
    int16_t x, y;
    std::vector<std::pair<int, int>> changed;
  };

  explicit InkProbe(CairoCanvas& real) : real_(real) {}

  void DrawLine(float x1, float y1, float x2, float y2, Colour c) override {
    real_.DrawLine(x1, y1, x2, y2, c);
  }
  void DrawBox(float x1, float y1, float x2, float y2) override { real_.DrawBox(x1, y1, x2, y2); }
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override {
    real_.FillBox(x1, y1, x2, y2, c);
  }
  void DrawCircle(float x, float y, float radius, Colour c) override {
    real_.DrawCircle(x, y, radius, c);
  }
  void SetFillMode(FillMode mode) override { real_.SetFillMode(mode); }
  void SetPenWidth(int width) override { real_.SetPenWidth(width); }
  void DrawBackgroundStrip() override { real_.DrawBackgroundStrip(); }
  void StretchClear(int width) override {
    calls_.clear();  // a new frame
    real_.StretchClear(width);
  }
  void Present() override { real_.Present(); }
  void DrawText(std::string_view text, int16_t x, int16_t y, uint8_t palette,
                uint8_t size) override {
    const Image& image = real_.GetImage();
    before_ = image.pixels;
    real_.DrawText(text, x, y, palette, size);
    TextCall call{std::string(text), x, y, {}};
    for (int row = 0; row < Image::kHeight; ++row) {
      const size_t at = static_cast<size_t>(row) * Image::kWidth;
      if (std::equal(before_.begin() + at, before_.begin() + at + Image::kWidth,
                     image.pixels.begin() + at))
        continue;
      for (int col = 0; col < Image::kWidth; ++col)
        if (before_[at + col] != image.pixels[at + col]) call.changed.emplace_back(col, row);
    }
    calls_.push_back(std::move(call));
  }
  const Image& GetImage() const override { return real_.GetImage(); }

  const std::vector<TextCall>& Calls() const { return calls_; }

 private:
  CairoCanvas& real_;
  std::vector<uint32_t> before_;
  std::vector<TextCall> calls_;
};

// --- The screen states -------------------------------------------------------

// The whole program from a script, to its close; the texts of its last frame.
std::vector<InkProbe::TextCall> RunScript(const Script& script) {
  test::TempDir dir;  // no best list from elsewhere reaches the title
  ScriptedPlatform platform(script, dir.File("hiscore.sav"));
  CairoCanvas cairo;
  InkProbe probe(cairo);
  SilentMidiOutput midi;
  Host host{platform, probe, midi, nullptr};
  GameState g;
  HiScoreTable hi;
  RunProgram(host, g, hi);
  return probe.Calls();
}

Script LoadScreenScript(const std::string& name, uint32_t close_ms) {
  Script script;
  std::string error;
  if (!LoadScript(std::string(BR_SCREENS_DIR) + "/" + name, script, error)) {
    ADD_FAILURE() << error;
    return script;
  }
  if (close_ms != 0) script.close_ms = close_ms;
  return script;
}

Script InlineScript(std::string_view text) {
  Script script;
  std::string error;
  if (!ParseScript(text, "inline", script, error)) ADD_FAILURE() << error;
  return script;
}

// One frame of the play screen of a recall-easy game, drawn straight from a
// state the scripts would take long to reach.
struct PlayState {
  int32_t score;
  uint32_t combo;
  uint32_t stage;
  uint8_t word_age;  // the first slot's age once the frame has counted it up
};

std::vector<InkProbe::TextCall> DrawPlay(const PlayState& s) {
  test::FakePlatform platform;
  SilentMidiOutput midi;
  CairoCanvas cairo;
  InkProbe probe(cairo);
  Host host{platform, probe, midi, nullptr};
  GameState g;
  SetUpGame(g, host, 0);
  probe.DrawBackgroundStrip();
  g.Clock = 100;
  g.Life = 480;
  g.Score = s.score;
  g.Combo = s.combo;
  g.Stage = s.stage;
  g.SlotText[0] = WordOf(Outcome::Perfect);
  g.SlotAge[0] = static_cast<uint8_t>(s.word_age - 1);
  g.SlotCombo[0] = s.combo;
  DrawPlayScreen(g, probe, kNoPresent);
  AgeSlots(g);
  return probe.Calls();
}

std::vector<InkProbe::TextCall> StateFrame(const std::string& state) {
  if (state == "title, mode 0") return RunScript(LoadScreenScript("title.script", 0));
  if (state == "title, mode 1") return RunScript(InlineScript("down 100 j\nup 110 j\nclose 200\n"));
  if (state == "title, mode 2") return RunScript(InlineScript("down 100 f\nup 110 f\nclose 200\n"));
  if (state == "recall, listen count-in") return RunScript(LoadScreenScript("recall_listen.script", 0));
  if (state == "recall, end of listening")
    return RunScript(LoadScreenScript("recall_listen.script", 5750));
  if (state == "recall, play count-in")
    return RunScript(LoadScreenScript("recall_listen.script", 6250));
  if (state == "input, count-in") return RunScript(LoadScreenScript("input_game.script", 1500));
  if (state == "input, sixth Perfect") return RunScript(LoadScreenScript("input_game.script", 0));
  if (state == "game over, prompt") return RunScript(LoadScreenScript("game_over.script", 0));
  if (state == "play, combo 10") return DrawPlay({123456, 10, 999, 20});
  if (state == "play, combo 0") return DrawPlay({12345, 0, 1, 2});
  ADD_FAILURE() << "no such state: " << state;
  return {};
}

// --- The table ---------------------------------------------------------------

// The 2-pixel lane edges straddle y = 60 and y = 110; the gauge frame is a
// 1-pixel box from (150, 5) to (250, 20); the cursor lines are 1 pixel.
constexpr Box kLaneTop{0, 59, 299, 60};
constexpr Box kLaneBottom{0, 109, 299, 110};
constexpr Box kLaneInside{0, 61, 299, 108};
constexpr Box kGaugeFrame{150, 5, 250, 20};
constexpr Box BlueCursorLine(int mode) { return {20, 97 + 20 * mode, 120, 97 + 20 * mode}; }
constexpr Box WhiteCursorLine(int mode) { return {21, 98 + 20 * mode, 121, 98 + 20 * mode}; }

struct InkCheck {
  const char* state;
  const char* text;
  int y;       // the text's own y; its copy one or two pixels off is part of it
  Box inside;  // the ink stays within
  std::vector<Mark> clear_of;
  // Where the layout's own coordinates put the text on something else:
  // stated here, left as it is, and not checked.
  std::vector<Mark> overlaps = {};
};

// A text at size s has an em of s x 4/3 pixels; the rectangles are its em
// cells (Latin letters and digits half an em wide), its copy's included.
const std::vector<InkCheck>& Table() {
  static const std::vector<InkCheck> table = {
      // The menu labels stand above the cursor lines that underline them.
      {"title, mode 0", "記憶（易）", 80, {50, 80, 130, 96},
       {{"blue cursor line", BlueCursorLine(0)}, {"white cursor line", WhiteCursorLine(0)}}},
      {"title, mode 1", "記憶（難）", 100, {50, 100, 130, 116},
       {{"blue cursor line", BlueCursorLine(1)}, {"white cursor line", WhiteCursorLine(1)}}},
      {"title, mode 2", "入力", 120, {50, 120, 82, 136},
       {{"blue cursor line", BlueCursorLine(2)}, {"white cursor line", WhiteCursorLine(2)}}},
      // The dot (which also shows each state has its cursor where meant): its
      // em cell ends on the blue line's row.
      {"title, mode 0", "●", 82, {20, 82, 36, 98}, {},
       {{"blue cursor line", BlueCursorLine(0)}}},
      {"title, mode 1", "●", 102, {20, 102, 36, 118}, {},
       {{"blue cursor line", BlueCursorLine(1)}}},
      {"title, mode 2", "●", 122, {20, 122, 36, 138}, {},
       {{"blue cursor line", BlueCursorLine(2)}}},
      {"title, mode 0", "Beatrecall", 21, {15, 20, 258, 69}, {{"the menu", {0, 80, 299, 147}}}},
      // The rank labels end before "Lv." at x = 160, with a blank column between.
      {"title, mode 0", "1st ", 80, {130, 80, 158, 96}, {}},
      {"title, mode 0", "2nd ", 100, {130, 100, 158, 116}, {}},
      {"title, mode 0", "3rd ", 120, {130, 120, 158, 136}, {}},
      {"title, mode 0", "Lv.0", 80, {160, 80, 192, 96}, {}},
      {"title, mode 0", "Lv.0", 100, {160, 100, 192, 116}, {}},
      {"title, mode 0", "Lv.0", 120, {160, 120, 192, 136}, {}},
      {"title, mode 0", "0", 100, {280, 100, 288, 116}, {}},

      // The prompts run inside the lane, off both its edges.
      {"recall, listen count-in", "記憶せよ", 70, kLaneInside,
       {{"lane's top edge", kLaneTop}, {"lane's bottom edge", kLaneBottom}}},
      {"recall, end of listening", "入力せよ", 70, kLaneInside,
       {{"lane's top edge", kLaneTop}, {"lane's bottom edge", kLaneBottom}}},
      {"recall, play count-in", "入力せよ", 70, kLaneInside,
       {{"lane's top edge", kLaneTop}, {"lane's bottom edge", kLaneBottom}}},
      {"input, count-in", "入力せよ", 70, kLaneInside,
       {{"lane's top edge", kLaneTop}, {"lane's bottom edge", kLaneBottom}}},

      // Score, level and combo count along the top.
      {"recall, listen count-in", "0", 5, {277, 4, 286, 21}, {{"gauge frame", kGaugeFrame}}},
      {"recall, listen count-in", "Lv.1", 5, {100, 5, 132, 20}, {{"gauge frame", kGaugeFrame}}},
      {"play, combo 10", "Lv.999", 5, {100, 5, 148, 20}, {{"gauge frame", kGaugeFrame}}},
      // Size 22, an em of 29.3 px: six digits from x = 177 end near 266, some
      // 20 px left of 285, as the score's estimate of 18 px a digit outgrows
      // half an em; well inside the right edge.
      {"play, combo 10", "123456", 5, {177, 4, 267, 34}, {},
       {{"gauge frame", kGaugeFrame}}},
      {"play, combo 0", "12345", 5, {245, 4, 286, 21}, {}, {{"gauge frame", kGaugeFrame}}},
      {"play, combo 10", "10 Combo!", 5, {5, 5, 78, 20}, {{"level", {100, 5, 148, 20}}}},
      {"input, sixth Perfect", "6 Combo!", 5, {5, 5, 70, 20}, {{"level", {100, 5, 148, 20}}}},
      // The judgement word rises from y = 48, where its cell crosses the lane's
      // top edge, to y = 30, clear of it.
      {"play, combo 10", "Perfect!!     ", 30, {29, 29, 102, 45}, {{"lane's top edge", kLaneTop}}},
      {"play, combo 0", "Perfect!!     ", 48, {29, 47, 102, 63}, {},
       {{"lane's top edge", kLaneTop}}},

      // Game over: the text in the lane, the place above it, the prompt below.
      {"game over, prompt", "GAME OVER", 70, {70, 61, 213, 108},
       {{"lane's top edge", kLaneTop}, {"lane's bottom edge", kLaneBottom}},
       {{"place text", {20, 60, 85, 93}}}},
      {"game over, prompt", "一位", 60, {20, 60, 85, 93}, {},
       {{"GAME OVER", {70, 70, 213, 101}}, {"lane's top edge", kLaneTop}}},
      {"game over, prompt", "PRESS SPACE KEY", 120, {80, 120, 199, 135},
       {{"lane's bottom edge", kLaneBottom}}},
  };
  return table;
}

class ScreenInk : public ::testing::Test {
 protected:
  // Each state is drawn once for all its rows.
  static const std::vector<InkProbe::TextCall>& Frame(const std::string& state) {
    static std::map<std::string, std::vector<InkProbe::TextCall>> frames;
    auto found = frames.find(state);
    if (found == frames.end()) found = frames.emplace(state, StateFrame(state)).first;
    return found->second;
  }
};

TEST_F(ScreenInk, EveryTextStaysInItsRectangleAndOffTheLinesNearIt) {
  for (const InkCheck& row : Table()) {
    SCOPED_TRACE(std::string(row.state) + ": \"" + row.text + "\" at y " + std::to_string(row.y));
    Ink ink;
    int calls = 0;
    // A named key: GCC 14 takes a reference returned for a temporary
    // argument for a dangling one, though Frame's map outlives it.
    const std::string state = row.state;
    for (const InkProbe::TextCall& call : Frame(state)) {
      if (call.text != row.text || std::abs(call.y - row.y) > 2) continue;
      ++calls;
      ink.pixels.insert(ink.pixels.end(), call.changed.begin(), call.changed.end());
    }
    ASSERT_GT(calls, 0) << "the frame draws no such text";
    ASSERT_FALSE(ink.pixels.empty()) << "the text changed no pixel";
    const Box bounds = ink.Bounds();
    std::printf("  %-24s %-18s ink %s\n", row.state, row.text, Show(bounds).c_str());

    int outside = 0;
    for (const auto& [x, y] : ink.pixels) outside += !row.inside.Holds(x, y);
    EXPECT_EQ(outside, 0) << "ink " << Show(bounds) << " leaves " << Show(row.inside);
    for (const Mark& mark : row.clear_of) {
      int touching = 0;
      for (const auto& [x, y] : ink.pixels) touching += mark.box.Holds(x, y);
      EXPECT_EQ(touching, 0) << touching << " pixels of ink " << Show(bounds) << " on the "
                             << mark.what << " (" << Show(mark.box) << ")";
    }
    for (const Mark& mark : row.overlaps) {
      const bool meets = std::any_of(ink.pixels.begin(), ink.pixels.end(),
                                     [&](const auto& p) { return mark.box.Holds(p.first, p.second); });
      std::printf("  %-24s %-18s stated overlap with the %s: %s\n", row.state, row.text, mark.what,
                  meets ? "meets it" : "clear of it in this face");
    }
  }
}

}  // namespace
}  // namespace br
