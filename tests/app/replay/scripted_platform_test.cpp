/*
 * Checks the platform that replaces real time, keys and random numbers with those of a script.
 * Tests build it from script text, move its clock with PumpEvents, one millisecond a call, and
 * then ask for ticks, key states or random numbers. KeyDown depends on earlier reads of the same
 * key as well as on the clock, so the order of reads matters. For frames, PumpEvents passes the
 * attached image to a callback, and the tests give one that records its calls instead of writing
 * files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/replay/script.h"
#include "app/replay/scripted_platform.h"
#include "game/random.h"
#include "render/image.h"

namespace br {
namespace {

// Uses EXPECT because ASSERT returns without a value, which does not compile in a function that
// returns a Script. A bad script is still reported as a failure of the calling test.
Script Parse(const std::string& text) {
  Script s;
  std::string error;
  EXPECT_TRUE(ParseScript(text, "test", s, error)) << error;
  return s;
}

// Does nothing when the clock is already at e or later, so several reads can share one
// millisecond, but time cannot go back.
void PumpTo(ScriptedPlatform& p, uint64_t e) {
  while (p.Elapsed() < e) p.PumpEvents(0);
}

TEST(ScriptedPlatform, TickCounterIsTheScriptTickPlusElapsedWrapping) {
  // The sum wraps at 2^32: 4294967290 + 5 is the largest tick, + 6 gives 0 and + 35 gives 29. The
  // last row crosses 2^31, where a signed counter would overflow.
  struct Case {
    const char* script;
    uint64_t pumps;
    uint32_t tick;
  } cases[] = {
      {"close 100", 0, 0},
      {"close 100", 25, 25},
      {"tick 1000\nclose 100", 7, 1007},
      {"tick 4294967290\nclose 100", 5, 4294967295u},
      {"tick 4294967290\nclose 100", 6, 0},
      {"tick 4294967290\nclose 100", 35, 29},
      {"tick 2147483647\nclose 100", 1, 2147483648u},
  };
  for (const Case& c : cases) {
    ScriptedPlatform p(Parse(c.script));
    PumpTo(p, c.pumps);
    EXPECT_EQ(p.TickCount(), c.tick) << c.script << " after " << c.pumps;
    EXPECT_EQ(p.TickCount(), c.tick) << "reading the clock takes no time";
  }
}

TEST(ScriptedPlatform, EachPumpIsOneMillisecondAndTheCloseComesOnTime) {
  struct Case {
    uint32_t close_ms;
    // The clock advances before the close is tested, so close 0 and close 1 both come with the
    // first pump, at 1 ms.
    uint64_t first_true_pump;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {50, 50}};
  for (const Case& c : cases) {
    ScriptedPlatform p(Parse("close " + std::to_string(c.close_ms)));
    uint64_t pumps = 0;
    bool closed = false;
    // The bound of 1000 ends the loop with a failed check if the close does not come.
    while (!closed && pumps < 1000) {
      closed = p.PumpEvents(pumps % 2 ? -1 : 25);  // ms_left changes nothing
      ++pumps;
      EXPECT_EQ(p.Elapsed(), pumps);
    }
    EXPECT_EQ(pumps, c.first_true_pump) << "close " << c.close_ms;
    EXPECT_TRUE(p.PumpEvents(0)) << "stays closed";
  }
}

// Each read is (elapsed ms when read, key, expected result); reads run in order.
struct Read {
  // Must not decrease within a case, as the clock only moves forward.
  uint64_t at;
  Key key;
  bool down;
};

struct KeyCase {
  const char* name;
  // Leaves out the close line, which the test loop adds.
  const char* script;
  std::vector<Read> reads;
};

// A read is true if the key is down now, or went down since the previous read of that key. With
// "down 5 f, up 6 f" and reads at 0, 25 and 50, the read at 25 reports the press at 5 and the one
// at 50 finds nothing new. If a read at 5 has already seen the press, 25 gives false. Each key
// keeps its own last read: in the independent keys case, F's first read at 12 still finds the
// press at 5 after J and Space were read at 10.
TEST(ScriptedPlatform, KeyDownFollowsTheScriptAndCatchesShortTaps) {
  const Key F = Key::F, J = Key::J, S = Key::Space;
  const KeyCase cases[] = {
      {"held from 10 to 60", "down 10 f\nup 60 f",
       {{0, F, false}, {9, F, false}, {10, F, true}, {35, F, true}, {60, F, false},
        {85, F, false}}},
      {"a tap between two reads is seen once", "down 5 f\nup 6 f",
       {{0, F, false}, {25, F, true}, {50, F, false}}},
      {"a tap seen while down is not seen again", "down 5 f\nup 6 f",
       {{5, F, true}, {25, F, false}}},
      {"two reads at the same ms agree", "down 5 f\nup 6 f",
       {{5, F, true}, {5, F, true}, {6, F, false}, {6, F, false}}},
      {"a tap inside one ms still counts", "down 5 j\nup 5 j",
       {{4, J, false}, {5, J, true}, {5, J, false}, {30, J, false}}},
      {"at equal ms the later line wins", "up 5 j\ndown 5 j",
       {{5, J, true}, {6, J, true}, {100, J, true}}},
      {"the very first read looks back to ms 0", "down 0 space\nup 0 space",
       {{0, S, true}, {1, S, false}}},
      {"lines out of time order are sorted", "up 40 f\ndown 20 f",
       {{19, F, false}, {20, F, true}, {39, F, true}, {40, F, false}}},
      {"repeated downs while held", "down 5 f\ndown 10 f\nup 30 f",
       {{25, F, true}, {35, F, false}}},
      {"an up without a down", "up 5 f", {{0, F, false}, {10, F, false}}},
      {"keys are independent", "down 5 f\nup 6 f\ndown 8 j",
       {{10, J, true}, {10, S, false}, {12, F, true}, {13, F, false}, {14, J, true}}},
      {"two taps between reads count as one", "down 1 f\nup 2 f\ndown 3 f\nup 4 f",
       {{25, F, true}, {26, F, false}}},
  };
  for (const KeyCase& c : cases) {
    // ParseScript refuses a script without a close. This one lies far beyond the last read, at 100
    // ms.
    ScriptedPlatform p(Parse(std::string(c.script) + "\nclose 100000"));
    for (const Read& r : c.reads) {
      PumpTo(p, r.at);
      EXPECT_EQ(p.KeyDown(r.key), r.down)
          << c.name << ": key " << int(r.key) << " read at " << r.at;
    }
  }
}

TEST(ScriptedPlatform, RandomGivesTheScriptNumbersThenTheGenerator) {
  ScriptedPlatform p(Parse("rand 0.5 0.25\nrand 0\nclose 100"));
  // Left unseeded, it must match the platform's generator before any Reseed. Its first number
  // equals the platform's fourth, so the three script numbers use up none of the generator's.
  UniformRandom reference;
  EXPECT_EQ(p.Random(), 0.5);
  EXPECT_EQ(p.Random(), 0.25);
  EXPECT_EQ(p.Random(), 0.0);
  const double first = reference.Next();
  EXPECT_EQ(p.Random(), first);
  EXPECT_EQ(p.Random(), reference.Next());
}

TEST(ScriptedPlatform, ReseedUsesTheScriptedClockAndKeepsQueuedNumbersFirst) {
  ScriptedPlatform p(Parse("tick 4294967295\nrand 0.125\nclose 100"));
  // 4294967295 + 3 wraps to 2, the seed given to the reference below.
  PumpTo(p, 3);  // the clock reads 2
  p.Reseed();
  EXPECT_EQ(p.Random(), 0.125);
  UniformRandom reference;
  reference.Seed(2);
  EXPECT_EQ(p.Random(), reference.Next());
  EXPECT_EQ(p.Random(), reference.Next());

  // The same script and the same moment give the same numbers: replays repeat.
  ScriptedPlatform again(Parse("tick 4294967295\nrand 0.125\nclose 100"));
  PumpTo(again, 3);
  again.Reseed();
  // Discards the queued 0.125 so that the next call reaches the generator.
  again.Random();
  // Seeding again restarts the reference, which has already given two numbers.
  reference.Seed(2);
  EXPECT_EQ(again.Random(), reference.Next());
}

TEST(ScriptedPlatform, FramesAreNumberedAndStopAtTheFirstFailure) {
  ScriptedPlatform p(Parse("close 100"));
  Image image;
  p.AttachImage(image);
  p.PumpEvents(0);  // before frames are asked for: counted, nothing written

  std::vector<std::string> written;
  int fail_at = 3;
  // The path is recorded before the result is worked out, so the failing third call is in the list
  // too.
  p.WriteFramesTo("out", [&](const Image& img, const std::string& path) {
    EXPECT_EQ(&img, &image);
    written.push_back(path);
    return static_cast<int>(written.size()) != fail_at;
  });
  for (int i = 0; i < 5; ++i) {
    // A pump shows the image again only if its version has changed, so each turn needs a new one.
    ++image.version;
    p.PumpEvents(0);
  }
  // The first pump used up number 1 without a file, so the files start at 2. After the failure at
  // 4 the last two pumps write nothing, yet they still count towards the six frames shown.
  EXPECT_EQ(written, (std::vector<std::string>{"out/000002.png", "out/000003.png",
                                               "out/000004.png"}));
  EXPECT_EQ(p.FrameFailure(), "out/000004.png");
  EXPECT_EQ(p.FramesShown(), 6u);
}

// The frames are what the desktop window shows: the attached image at a pump
// when it changed since it was last shown (and at the first pump).
TEST(ScriptedPlatform, FramesAreTheImagesTheWindowWouldShow) {
  ScriptedPlatform p(Parse("close 100"));
  Image attached;
  std::vector<std::pair<const Image*, uint64_t>> written;  // image, its version then
  p.WriteFramesTo("out", [&](const Image& img, const std::string&) {
    written.push_back({&img, img.version});
    return true;
  });
  p.AttachImage(attached);
  // The steps run in order on the same platform and image, and frames_after is the running total,
  // not the step's own share.
  const struct Step {
    const char* what;
    std::function<void()> act;
    size_t frames_after;
  } steps[] = {
      {"first pump after attaching", [&] { p.PumpEvents(0); }, 1},
      {"pump, nothing drawn", [&] { p.PumpEvents(0); }, 1},
      {"drawn, not presented", [&] { ++attached.version; }, 1},
      {"its pump shows it", [&] { p.PumpEvents(-1); }, 2},
      {"drawn and presented", [&] { ++attached.version; ++attached.presents; }, 2},
      {"drawn again before the pump", [&] { ++attached.version; }, 2},
      {"the pump shows the last drawing once", [&] { p.PumpEvents(0); p.PumpEvents(0); }, 3},
      {"not shown again unchanged", [&] { p.PumpEvents(0); }, 3},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(written.size(), s.frames_after) << s.what;
  }
  ASSERT_EQ(written.size(), 3u);
  for (const auto& [image, version] : written) EXPECT_EQ(image, &attached);
  // Versions 1 and 3 were written. Version 2 was drawn over before a pump came, and raising
  // presents did not write it by itself.
  EXPECT_EQ(written[1].second, 1u);
  EXPECT_EQ(written[2].second, 3u) << "the last drawing before the pump";
  EXPECT_EQ(p.FramesShown(), 3u);
}

// Six digits is the least width, not a limit: 1000000 takes seven. A directory that already ends
// in a slash gets no second one.
TEST(FramePath, NumbersFromSixDigitsUp) {
  EXPECT_EQ(FramePath("f", 1), "f/000001.png");
  EXPECT_EQ(FramePath("f/", 999999), "f/999999.png");
  EXPECT_EQ(FramePath("/tmp/x", 1000000), "/tmp/x/1000000.png");
}

}  // namespace
}  // namespace br
