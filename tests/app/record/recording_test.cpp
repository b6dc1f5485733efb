/*
 * Checks that the recorders for drawing and for MIDI write each call as one line of a trace and
 * pass it on to the object they wrap. For the canvas, recorder and wrapped object share one trace,
 * so their lines interleave and show which came first. The MIDI device keeps its own log, which is
 * compared separately. Further tests pin the text of numbers, colours and strings, where a small
 * change would make traces of the same session differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/record/recording_canvas.h"
#include "app/record/recording_midi_output.h"
#include "support/fake_platform.h"

namespace br {
namespace {

// Logs into the same trace as the recorder, so a test sees whether each call
// reached the real canvas, with which arguments, and after its own line.
class LoggingCanvas final : public Canvas {
 public:
  // Holds the trace by reference, so the trace has to be declared before the canvas and outlive
  // it.
  explicit LoggingCanvas(Trace& t) : t_(t) {}
  // One number per call is enough to recognise it, x1 here and the radius for a circle, since the
  // recorder's own line shows all the arguments.
  void DrawLine(float x1, float, float, float, Colour) override { Log("line", x1); }
  void DrawBox(float x1, float, float, float) override { Log("box", x1); }
  void FillBox(float x1, float, float, float, Colour) override { Log("fill", x1); }
  void DrawCircle(float, float, float r, Colour) override { Log("circle", r); }
  // The comparison turns into a number, so solid is logged as 1 and transparent as 0.
  void SetFillMode(FillMode m) override { Log("fillmode", m == FillMode::Solid); }
  void SetPenWidth(int w) override { Log("pen", w); }
  void DrawBackgroundStrip() override { Log("strip", 0); }
  void StretchClear(int w) override { Log("clear", w); }
  void Present() override { Log("present", 0); }
  void DrawText(std::string_view text, int16_t, int16_t, uint8_t, uint8_t) override {
    t_.Line("> text " + std::string(text));
  }
  const Image& GetImage() const override { return image_; }

 private:
  // The leading "> " sets these lines apart from the recorder's, which would otherwise look much
  // the same.
  void Log(const char* what, double v) { t_.Line(std::string("> ") + what + " " + FormatReal(v)); }
  Trace& t_;
  Image image_;
};

TEST(RecordingCanvas, WritesEachCallThenForwardsIt) {
  StringTrace trace;
  LoggingCanvas inner(trace);
  RecordingCanvas rec(inner, trace);

  rec.DrawBackgroundStrip();
  rec.StretchClear(300);
  rec.SetFillMode(FillMode::Solid);
  rec.SetPenWidth(2);
  // The three lines cover the three ways a colour is written: red, green and blue as hex, so 100,
  // 171, 255 gives #64abff; a palette index as p15; and k when the caller passes no colour.
  rec.DrawLine(0, 149, 0, 150, Colour::FromRgb({100, 171, 255}));
  rec.DrawLine(21, 98, 121, 98, Colour::Palette(15));
  rec.DrawLine(-3, 0, 310, 160);
  rec.DrawBox(10.25f, 20, 30, 40);
  rec.FillBox(0, 0, 299, 147, Colour::FromRgb({187, 187, 187}));
  rec.DrawCircle(150, 75, 7.5f);
  rec.SetFillMode(FillMode::Transparent);
  // The trailing spaces are part of the text and must survive, which the quotes in the trace make
  // visible.
  rec.DrawText("Miss    ", -5, 120, 12, 36);
  rec.Present();

  EXPECT_EQ(trace.Text(),
            "strip\n> strip 0\n"
            "clear 300\n> clear 300\n"
            "fillmode solid\n> fillmode 1\n"
            "pen 2\n> pen 2\n"
            "line 0 149 0 150 #64abff\n> line 0\n"
            "line 21 98 121 98 p15\n> line 21\n"
            "line -3 0 310 160 k\n> line -3\n"
            "box 10.25 20 30 40\n> box 10.25\n"
            "fill 0 0 299 147 #bbbbbb\n> fill 0\n"
            "circle 150 75 7.5 k\n> circle 7.5\n"
            "fillmode transparent\n> fillmode 0\n"
            "text -5 120 p12 36 \"Miss    \"\n> text Miss    \n"
            "present\n> present 0\n");
}

// Single-precision coordinates must print as the value the game computed,
// not as the float's binary expansion.
TEST(RecordingCanvas, FormatsSinglePrecisionRealsShortly) {
  // Four decimals at most, with trailing zeros dropped: 150.2083333 gives 150.2083 and 1e-6 gives
  // 0. Minus zero loses its sign. The nearest float to 299.99999 is 300 itself.
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {472.5f, "472.5"},   {150.2083333f, "150.2083"}, {0.1f, "0.1"},
      {-0.5f, "-0.5"},     {1e-6f, "0"},              {299.99999f, "300"},
      {-0.0f, "0"},        {65535.f, "65535"},
  };
  for (const Case& c : cases) {
    StringTrace trace;
    test::NullCanvas inner;
    RecordingCanvas rec(inner, trace);
    rec.DrawCircle(c.value, 0, 1);
    EXPECT_EQ(trace.Text(), std::string("circle ") + c.text + " 0 1 k\n") << c.value;
  }
}

// Whole numbers take an integer path below 1e15 and the fixed notation above;
// both must write what "%.0f" writes.
TEST(FormatReal, WholeNumbersReadTheSameOnEitherSideOfTheIntegerPath) {
  // The rows with fifteen nines are the last whole numbers below the switch and 1e15 is the first
  // beyond it, each with both signs. 2.99999 rounds to 3.0000 and then loses its zeros.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {-480.0, "-480"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1000000000000000"},
      {-1e15, "-1000000000000000"},
      {3.4028234663852886e38, "340282346638528859811704183484516925440"},  // the largest float
      {-0.00001, "0"},  // rounds to -0 in fixed notation
      {2.99999, "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value), c.text) << c.value;
}

TEST(RecordingCanvas, TextsAreJsonStringsWithUtf8Kept) {
  StringTrace trace;
  test::NullCanvas inner;
  RecordingCanvas rec(inner, trace);
  rec.DrawText("記憶（易）", 50, 80, 4, 12);
  rec.DrawText("say \"hi\"\\\n", 0, 0, 0, 12);
  EXPECT_EQ(trace.Text(),
            "text 50 80 p4 12 \"記憶（易）\"\n"
            "text 0 0 p0 12 \"say \\\"hi\\\"\\\\\\u000a\"\n");
}

TEST(RecordingCanvas, PresentReachesTheRealCanvasImage) {
  StringTrace trace;
  test::NullCanvas inner;
  RecordingCanvas rec(inner, trace);
  rec.Present();
  rec.Present();
  EXPECT_EQ(inner.GetImage().presents, 2u);
  // Compares addresses, not contents: the recorder must hand out the wrapped canvas's own image,
  // so that later drawing shows in it.
  EXPECT_EQ(&rec.GetImage(), &inner.GetImage());
}

TEST(RecordingMidiOutput, WritesEveryCallAndForwardsItInOrder) {
  StringTrace trace;
  // Logs each call in the same words as the trace, so the two comparisons below show the same five
  // calls in the same order on both sides.
  test::CollectingMidi device;
  RecordingMidiOutput out(device, trace);
  out.Open();
  out.ShortMsg(457);
  out.ShortMsg(0xFFFFFFFFu);  // the full 32-bit range, no sign
  out.Reset();
  out.Close();
  EXPECT_EQ(trace.Text(), "open\nmidi 457\nmidi 4294967295\nreset\nclose\n");
  EXPECT_EQ(device.log, (std::vector<std::string>{"open", "midi 457", "midi 4294967295",
                                                   "reset", "close"}));
}

TEST(RecordingMidiOutput, WorksWithoutADevice) {
  StringTrace trace;
  // Built from the trace alone, with nothing to forward to: the calls must still be written in
  // full.
  RecordingMidiOutput out(trace);
  out.Open();
  out.ShortMsg(7872921);
  out.Reset();
  out.Close();
  EXPECT_EQ(trace.Text(), "open\nmidi 7872921\nreset\nclose\n");
}

}  // namespace
}  // namespace br
