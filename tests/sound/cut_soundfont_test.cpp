// The web page's soundfont, cut to what the game plays, against the whole
// one it was cut from: the desktop's synthesizer, with the game's settings,
// renders the same messages from both, offline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/fluid/fluid_synth.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

constexpr double kRate = 44100;
constexpr int kBeat = 22050;  // half a second

struct Moment {
  int frame;
  std::vector<uint32_t> messages;
};

std::unique_ptr<GmSynth> Load(const char* soundfont) {
  std::string error;
  std::unique_ptr<GmSynth> synth = GmSynth::Load(soundfont, kRate, &error);
  EXPECT_NE(synth, nullptr) << error;
  if (synth != nullptr)
    for (uint32_t program : kStartUpPrograms) synth->ShortMsg(program);
  return synth;
}

// Each moment's messages at its frame, then a second of release.
std::vector<float> Render(GmSynth& synth, const std::vector<Moment>& moments) {
  std::vector<float> out;
  auto until = [&](int frame) {
    const size_t have = out.size() / 2;
    if (static_cast<size_t>(frame) <= have) return;
    out.resize(2 * static_cast<size_t>(frame));
    synth.Render(out.data() + 2 * have, frame - static_cast<int>(have));
  };
  for (const Moment& m : moments) {
    until(m.frame);
    for (uint32_t message : m.messages) synth.ShortMsg(message);
  }
  until(moments.back().frame + 2 * kBeat);
  return out;
}

std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The count-in as the game plays it (chords over the metronome), then a
// bar of hits over the clicks, then the game-over bell.
std::vector<Moment> GameMessages() {
  const std::vector<uint32_t> low(CountInLowChord.begin(), CountInLowChord.end());
  const std::vector<uint32_t> high(CountInHighChord.begin(), CountInHighChord.end());
  std::vector<Moment> m;
  m.push_back({0, Join({{BarBellOff, BarBellOn}, low})});
  m.push_back({kBeat, Join({{BeatClickOff, BeatClickOn(kPlainVelocity)}, low})});
  m.push_back({2 * kBeat, Join({{BeatClickOff, BeatClickOn(kPlainVelocity)}, low})});
  m.push_back({3 * kBeat, Join({{BeatClickOff, BeatClickOn(kPlainVelocity)}, high})});
  for (int beat = 4; beat < 8; ++beat) {
    const uint8_t velocity = beat == 4 ? kAccentVelocity : kPlainVelocity;
    m.push_back({beat * kBeat, {BeatClickOff, BeatClickOn(velocity), HitNoteOff, HitNoteOn}});
    m.push_back({beat * kBeat + kBeat / 3, {HitNoteOff}});
  }
  m.push_back({8 * kBeat, {BarBellOff, BarBellOn}});
  return m;
}

TEST(CutSoundFontTest, RendersTheGamesMessagesAsTheWholeOneDoes) {
  std::unique_ptr<GmSynth> whole = Load(BR_FULL_SOUNDFONT);
  std::unique_ptr<GmSynth> cut = Load(BR_CUT_SOUNDFONT);
  ASSERT_TRUE(whole && cut);
  for (int channel : {0, 1, 9}) EXPECT_EQ(cut->PresetOn(channel), whole->PresetOn(channel));
  const std::vector<float> a = Render(*whole, GameMessages());
  const std::vector<float> b = Render(*cut, GameMessages());
  ASSERT_EQ(a.size(), b.size());
  size_t differing = 0;
  double peak = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    differing += a[i] != b[i];
    peak = std::max(peak, std::fabs(static_cast<double>(a[i])));
  }
  // Not silence compared with silence.
  EXPECT_GT(peak, 0.05);
  // The same samples, generators and modulators: the very same floats.
  EXPECT_EQ(differing, 0u) << "of " << a.size();
}

// A note the game never plays is not in the cut: the cut really is a cut.
TEST(CutSoundFontTest, KeysTheGameNeverPlaysAreLeftOut) {
  std::unique_ptr<GmSynth> cut = Load(BR_CUT_SOUNDFONT);
  ASSERT_TRUE(cut);
  constexpr uint32_t kVibraphoneC3 = 0x643091;  // key 48 on the chord channel
  const std::vector<float> out = Render(*cut, {{0, {kVibraphoneC3}}});
  double peak = 0;
  for (float s : out) peak = std::max(peak, std::fabs(static_cast<double>(s)));
  EXPECT_EQ(peak, 0.0);
}

}  // namespace
}  // namespace br
