#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/random.h"
#include "game/setup.h"
#include "support/rules_fixture.h"

namespace br::test {
namespace {

// Draws from the program's real generator and logs every draw ('r') and
// reseed ('s') in order.
class GeneratorPlatform final : public StubPlatform {
 public:
  double Random() override {
    log.push_back('r');
    return random.Next();
  }
  void Reseed() override {
    log.push_back('s');
    random.Seed(++seeds);
  }

  UniformRandom random;
  uint64_t seeds = 0;
  std::string log;
};

TEST(SetUpGame, ModeSettingsAndFreshValuesOverAPreviousGame) {
  struct Case {
    uint8_t mode;
    uint8_t density, input, phase;
  };
  const Case cases[] = {{0, 2, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    RulesFixture f;
    GameState& g = f.g;
    // What a long previous game left behind.
    g.Score = 123456;
    g.Life = -40.0f;
    g.Stage = 300;
    g.Speed = 6;
    g.StepTicks = 39;
    g.SlotBase = 2;
    g.Combo = 7;
    g.Flash = 3;
    g.HitNoteAge = 5;
    g.Pattern = "10101";

    SetUpGame(g, f.host, c.mode);

    EXPECT_EQ(g.Density, c.density);
    EXPECT_EQ(g.IsInputMode, c.input);
    EXPECT_EQ(g.Phase, c.phase);
    EXPECT_EQ(ModeIndexOf(g), c.mode);
    // The first advance has been made: it lowers StepTicks from 51 at once.
    EXPECT_EQ(g.Stage, 1u);
    EXPECT_EQ(g.Speed, 4);
    EXPECT_EQ(g.StepTicks, 50);
    EXPECT_EQ(g.Clock, -400);
    EXPECT_EQ(g.Score, 0);
    EXPECT_EQ(g.Life, 480.0f);
    EXPECT_EQ(g.SlotBase, 0);
    EXPECT_EQ(g.Pattern.size(), c.input ? 17u : 5u);
    EXPECT_EQ(f.platform.reseeds, 1);
    // Carried over from the previous game.
    EXPECT_EQ(g.Combo, 7u);
    EXPECT_EQ(g.Flash, 3);
    EXPECT_EQ(g.HitNoteAge, 5);
  }
}

TEST(SetUpGame, InputPreFillDrawsFromTheGeneratorBeforeTheFirstReseed) {
  const std::pair<uint8_t, std::string> cases[] = {
      {0, "srr"},
      {1, "srrrr"},
      {2, "rrrrrrrrrrrrrrrrsrrrr"},
  };
  for (const auto& [mode, expected] : cases) {
    GeneratorPlatform platform;
    NullCanvas canvas;
    Host host{platform, canvas, platform.midi, nullptr};
    GameState g;
    SetUpGame(g, host, mode);
    EXPECT_EQ(platform.log, expected) << "mode " << int{mode};
  }
}

TEST(MakeBar, DensityTwoDrawsForStepsZeroAndTwoOnly) {
  // The draws for steps 0 and 2, and the bar they make.
  const struct {
    double step0, step2;
    const char* bar;
  } cases[] = {
      {0.25, 0.25, "0010"},  // forced note on the last eligible step
      {0.25, 0.75, "0010"},
      {0.75, 0.25, "1000"},
      {0.75, 0.75, "1010"},
      {0.0, 0.4999999, "0010"},
      {0.5, 0.9999999, "1010"},
  };
  for (const auto& c : cases) {
    RulesFixture f;
    f.g.Density = 2;
    f.platform.randoms = {c.step0, c.step2, 0.75};
    EXPECT_EQ(MakeBar(f.g, f.host), c.bar) << c.step0 << " " << c.step2;
    EXPECT_EQ(f.platform.randoms.size(), 1u) << "one draw per eligible step";
  }
}

TEST(MakeBar, DensityOneGivesTheDrawnBarOrForcesTheLastStep) {
  for (int bits = 0; bits < 16; ++bits) {
    std::string drawn;
    for (int i = 0; i < 4; ++i) drawn += (bits >> (3 - i) & 1) ? '1' : '0';
    RulesFixture f;
    f.g.Density = 1;
    f.platform.QueueBar(drawn, 1);
    f.platform.randoms.push_back(0.75);
    // Four rests drawn: the last step's note is forced, its draw still taken.
    EXPECT_EQ(MakeBar(f.g, f.host), drawn == "0000" ? "0001" : drawn);
    EXPECT_EQ(f.platform.randoms.size(), 1u) << drawn;
  }
}

TEST(MakeBar, HalfIsTheBoundaryBetweenRestAndNote) {
  const struct {
    double r;
    char step0;
  } cases[] = {{0.0, '0'}, {0.4999999999, '0'}, {0.5, '1'}, {0.9999999999, '1'}};
  for (const auto& c : cases) {
    RulesFixture f;
    f.g.Density = 1;
    f.platform.randoms = {c.r, 0.75, 0.25, 0.25};
    EXPECT_EQ(MakeBar(f.g, f.host), std::string(1, c.step0) + "100") << c.r;
  }
}

// Bars from the real generator against their chances: a chi-square test with
// a bound that a fair generator passes except about once in a million.
TEST(MakeBar, BarFrequenciesFollowTheirChances) {
  const struct {
    uint8_t density;
    int bars;
    std::map<std::string, double> chances;
    double bound;  // chi-square, p about 1e-6 for (bars in the table - 1) degrees
  } cases[] = {
      {2, 4000, {{"0010", 0.5}, {"1000", 0.25}, {"1010", 0.25}}, 27.6},
      {1,
       16000,
       {{"0001", 2.0 / 16}, {"0010", 1.0 / 16}, {"0011", 1.0 / 16}, {"0100", 1.0 / 16},
        {"0101", 1.0 / 16}, {"0110", 1.0 / 16}, {"0111", 1.0 / 16}, {"1000", 1.0 / 16},
        {"1001", 1.0 / 16}, {"1010", 1.0 / 16}, {"1011", 1.0 / 16}, {"1100", 1.0 / 16},
        {"1101", 1.0 / 16}, {"1110", 1.0 / 16}, {"1111", 1.0 / 16}},
       48.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.density));
    GeneratorPlatform platform;
    NullCanvas canvas;
    Host host{platform, canvas, platform.midi, nullptr};
    GameState g;
    g.Density = c.density;

    std::map<std::string, int> seen;
    for (int i = 0; i < c.bars; ++i) ++seen[MakeBar(g, host)];

    double chi2 = 0;
    for (const auto& [bar, count] : seen) {
      auto it = c.chances.find(bar);
      ASSERT_NE(it, c.chances.end()) << "impossible bar " << bar;
    }
    for (const auto& [bar, chance] : c.chances) {
      const double expected = chance * c.bars;
      const double d = seen[bar] - expected;
      chi2 += d * d / expected;
    }
    EXPECT_LT(chi2, c.bound);
    EXPECT_EQ(platform.log.size(), static_cast<size_t>(c.bars * 4 / c.density));
  }
}

}  // namespace
}  // namespace br::test
