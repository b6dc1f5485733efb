// The embedded synthesizer with the real GM soundfont: what the game sends
// must be heard, and a reset must leave silence. Offline rendering uses the
// same set-up as the live output; the live output is driven through SDL's
// disk driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sound/device/audio_period.h"
#include "sound/fluid/fluid_synth.h"
#include "sound/fluid/synth_output.h"
#include "sound/fluid/unheard_time.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000;
constexpr int kFrameSamples = 1200;  // one 25 ms game frame at 48 kHz

// Mean square of both channels over sample frames [from, to).
double Energy(const std::vector<float>& stereo, int from, int to) {
  from = std::max(from, 0);
  to = std::min<int>(to, static_cast<int>(stereo.size() / 2));
  if (to <= from) return 0;
  double sum = 0;
  for (int i = 2 * from; i < 2 * to; ++i) sum += double(stereo[i]) * stereo[i];
  return sum / (2.0 * (to - from));
}

// Mean square of the sample-to-sample change: a click's attack is bright
// where a vibraphone's tail is smooth, so a click stands out of a chord here
// as it does to the ear, although the chord may carry more energy.
double Brightness(const std::vector<float>& stereo, int from, int to) {
  from = std::max(from, 1);
  to = std::min<int>(to, static_cast<int>(stereo.size() / 2));
  if (to <= from) return 0;
  double sum = 0;
  for (int i = 2 * from; i < 2 * to; ++i) sum += std::pow(double(stereo[i]) - stereo[i - 2], 2);
  return sum / (2.0 * (to - from));
}

// Renders into one growing buffer; messages go in between renders, so a
// message sent at sample frame n takes effect from there on.
class OfflineRender {
 public:
  explicit OfflineRender(GmSynth& synth) : synth_(synth) {}
  void RenderUntil(int frame) {
    const int have = static_cast<int>(out_.size() / 2);
    if (frame <= have) return;
    out_.resize(2 * static_cast<size_t>(frame));
    synth_.Render(out_.data() + 2 * have, frame - have);
  }
  int Now() const { return static_cast<int>(out_.size() / 2); }
  const std::vector<float>& Samples() const { return out_; }

 private:
  GmSynth& synth_;
  std::vector<float> out_;
};

void SendChord(GmSynth& synth, const std::array<uint32_t, 4>& chord) {
  for (uint32_t m : chord) synth.ShortMsg(m);
}

class SynthWithSoundFont : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto soundfont = FindSoundFont(kSoundFontDir);
    if (!soundfont)
      GTEST_SKIP() << "no .sf2 in " << kSoundFontDir << " (install fluid-soundfont-gm)";
    std::string error;
    synth_ = GmSynth::Load(*soundfont, kRate, &error);
    ASSERT_NE(synth_, nullptr) << error;
    for (uint32_t program : kStartUpPrograms) synth_->ShortMsg(program);
  }
  std::unique_ptr<GmSynth> synth_;
};

struct SoundCase {
  const char* name;
  std::vector<uint32_t> messages;
};

// Each sound of the game on its own, right after the start-up programs.
TEST_F(SynthWithSoundFont, EverySoundOfTheGameIsAudible) {
  const std::vector<uint32_t> low(CountInLowChord.begin(), CountInLowChord.end());
  const std::vector<uint32_t> high(CountInHighChord.begin(), CountInHighChord.end());
  const SoundCase cases[] = {
      {"bar bell", {BarBellOff, BarBellOn}},
      {"accented click", {BeatClickOff, BeatClickOn(kAccentVelocity)}},
      {"plain click", {BeatClickOff, BeatClickOn(kPlainVelocity)}},
      {"hit note", {HitNoteOn}},
      {"low count-in chord", low},
      {"high count-in chord", high},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    synth_->Reset();
    OfflineRender r(*synth_);
    r.RenderUntil(480);
    for (uint32_t m : c.messages) synth_->ShortMsg(m);
    r.RenderUntil(480 + 2400);
    EXPECT_EQ(Energy(r.Samples(), 0, 480), 0.0);
    // -50 dBFS over the first 20 ms: far above nothing, well below a loud note.
    EXPECT_GT(Energy(r.Samples(), 480, 480 + 960), 1e-5);
  }
}

// The count-in of a stage with StepTicks 50 and Speed 4, frame by frame as the
// play loop sends it: Clock starts at -400 and advances 4 ticks a 25 ms frame;
// a frame is the boundary of step s when Clock <= 50 s < Clock + 4.
TEST_F(SynthWithSoundFont, CountInOnsetsStandOutOfTheTailBeforeThem) {
  constexpr int kStepTicks = 50;
  constexpr int kSpeed = 4;
  struct Onset {
    int step;
    int sample;
  };
  std::vector<Onset> onsets;
  OfflineRender r(*synth_);
  for (int frame = 0;; ++frame) {
    const int clock = -8 * kStepTicks + kSpeed * frame;
    if (clock > 0) break;
    for (int s = -8; s <= 0; ++s) {
      if (!(clock <= s * kStepTicks && s * kStepTicks < clock + kSpeed)) continue;
      r.RenderUntil(frame * kFrameSamples);
      if (s % 4 == 0) {
        synth_->ShortMsg(BarBellOff);
        synth_->ShortMsg(BarBellOn);
      } else {
        synth_->ShortMsg(BeatClickOff);
        synth_->ShortMsg(BeatClickOn(s % 2 == 0 ? kAccentVelocity : kPlainVelocity));
      }
      synth_->ShortMsg(HitNoteOff);  // no hit note sounds at a boundary here
      if (s == -8) SendChord(*synth_, CountInLowChord);
      if (s == -2) SendChord(*synth_, CountInHighChord);
      if (s == 0) synth_->ShortMsg(HitNoteOn);  // the pattern's note on step 0
      onsets.push_back({s, r.Now()});
    }
  }
  r.RenderUntil(r.Now() + 24000);

  ASSERT_EQ(onsets.size(), 9u);
  // 12.5 game frames a step: the boundaries fall 12 and 13 frames apart.
  EXPECT_EQ(onsets[1].sample - onsets[0].sample, 12 * kFrameSamples);
  EXPECT_EQ(onsets[2].sample - onsets[1].sample, 13 * kFrameSamples);

  constexpr int kWindow = 480;  // 10 ms
  for (const Onset& o : onsets) {
    SCOPED_TRACE("step " + std::to_string(o.step));
    const double before = Brightness(r.Samples(), o.sample - kWindow, o.sample);
    const double after = Brightness(r.Samples(), o.sample, o.sample + kWindow);
    EXPECT_GT(Energy(r.Samples(), o.sample, o.sample + kWindow), 1e-5);
    EXPECT_GT(after, 10 * before) << "before " << before << " after " << after;
  }
}

TEST_F(SynthWithSoundFont, ResetSilencesEveryChannelAtOnce) {
  OfflineRender r(*synth_);
  SendChord(*synth_, CountInHighChord);
  synth_->ShortMsg(HitNoteOn);
  synth_->ShortMsg(BarBellOff);
  synth_->ShortMsg(BarBellOn);
  r.RenderUntil(2400);
  ASSERT_GT(Energy(r.Samples(), 1200, 2400), 1e-5);
  synth_->Reset();
  r.RenderUntil(2400 + 240);  // 5 ms for the voices to go
  r.RenderUntil(2400 + 240 + 4800);
  EXPECT_LT(Energy(r.Samples(), 2400 + 240, 2400 + 240 + 4800), 1e-12);

  // Only the sound stops: the programs stay, and a later note sounds.
  EXPECT_EQ(synth_->PresetOn(0).rfind("0:35 ", 0), 0u) << synth_->PresetOn(0);
  synth_->ShortMsg(HitNoteOn);
  r.RenderUntil(r.Now() + 960);
  EXPECT_GT(Energy(r.Samples(), r.Now() - 960, r.Now()), 1e-5);
}

double Peak(const std::vector<float>& stereo) {
  double peak = 0;
  for (float v : stereo) peak = std::max(peak, double(std::fabs(v)));
  return peak;
}

// What the game sends over 4 s of play: a beat click and the hit note with
// a pattern note every 300 ms, the hit note ended half a step later. `step`
// runs the synthesizer (or not) up to a time from the start.
void PlayFourSeconds(GmSynth& synth, const std::function<void(std::chrono::milliseconds)>& step) {
  using std::chrono::milliseconds;
  for (int beat = 0; beat < 13; ++beat) {
    synth.ShortMsg(BeatClickOn(beat % 4 == 0 ? kAccentVelocity : kPlainVelocity));
    synth.ShortMsg(HitNoteOn);
    synth.ShortMsg(0x643099u + (static_cast<uint32_t>(beat % 5) << 8));  // a drum of the pattern
    step(milliseconds(300 * beat + 150));
    synth.ShortMsg(HitNoteOff);
    synth.ShortMsg(BeatClickOff);
    step(milliseconds(300 * beat + 300));
  }
}

// While no device renders, the notes the game sends must not pile up: when
// the sound returns, its first 300 ms are no louder than the game ever is.
TEST_F(SynthWithSoundFont, NotesSentWhileUnheardEndAsTheyWouldHave) {
  using Clock = UnheardTime::Clock;
  constexpr int k300Ms = 14400;
  // The loudest the game gets: the same play heard throughout.
  OfflineRender heard(*synth_);
  PlayFourSeconds(*synth_, [&](std::chrono::milliseconds t) {
    heard.RenderUntil(static_cast<int>(t.count() * 48));
  });
  const double normal_peak = Peak(heard.Samples());
  ASSERT_GT(normal_peak, 0.05);
  synth_->Reset();
  heard.RenderUntil(heard.Now() + 4800);

  const auto first_300_ms_peak = [&](bool run_unheard) {
    UnheardTime unheard(*synth_);
    const Clock::time_point start{};
    unheard.Start(start);
    PlayFourSeconds(*synth_, [&](std::chrono::milliseconds t) {
      if (run_unheard) unheard.RunTo(start + t);
    });
    std::vector<float> back(2 * k300Ms);
    synth_->Render(back.data(), k300Ms);
    synth_->Reset();
    heard.RenderUntil(heard.Now() + 4800);  // the reset's voices go
    return Peak(back);
  };
  const double piled_up = first_300_ms_peak(false);
  const double run_on = first_300_ms_peak(true);
  // Without running on, every note of the gap starts at once.
  EXPECT_GT(piled_up, 1.5 * normal_peak) << "normal " << normal_peak;
  EXPECT_LE(run_on, normal_peak) << "piled up " << piled_up;
}

// The clock's accounting with a note that sounds until it is ended.
TEST_F(SynthWithSoundFont, UnheardTimeRendersWhatIsOwedAndNoMore) {
  using Clock = UnheardTime::Clock;
  using std::chrono::milliseconds;
  UnheardTime unheard(*synth_);
  const Clock::time_point start{};
  unheard.Start(start);
  unheard.RunTo(start + milliseconds(1000));
  EXPECT_EQ(unheard.FramesRendered(), 0) << "silence is not rendered";

  synth_->ShortMsg(HitNoteOn);  // held: the fretless bass sounds on
  struct Step {
    int at_ms;
    int64_t rendered;  // in all since the start
  };
  const Step steps[] = {
      {1500, 24000},
      {1500, 24000},     // no time passed
      {1400, 24000},     // a clock read earlier than the last changes nothing
      {2000, 48000},
      {3'602'000, 48000 + 96000},          // an hour's stall: two seconds caught up
      {3'602'500, 48000 + 96000 + 24000},  // and on from there, not the hour again
  };
  for (const Step& s : steps) {
    unheard.RunTo(start + milliseconds(s.at_ms));
    EXPECT_EQ(unheard.FramesRendered(), s.rendered) << "at " << s.at_ms << " ms";
  }
  synth_->Reset();
}

// A scratch directory of soundfont names for FindSoundFont.
class SoundFontDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("sf2_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  fs::path dir_;
};

TEST_F(SoundFontDir, PrefersTheDefaultThenFluidR3ThenAnyByName) {
  struct Case {
    std::vector<std::string> files;
    std::string expected;  // empty: none found
  };
  const Case cases[] = {
      {{"zz.sf2", "FluidR3_GM.sf2", "default-GM.sf2"}, "default-GM.sf2"},
      {{"aa.sf2", "FluidR3_GM.sf2"}, "FluidR3_GM.sf2"},
      {{"b.sf2", "a.sf2", "c.sf2"}, "a.sf2"},
      {{"readme.txt", "gm.sf3", "sf2"}, "gm.sf3"},
      {{"readme.txt", "sf2", "sf3", "x.sf2.txt"}, ""},
      {{"FluidR3_GM.sf2", "default-GM.sf3"}, "default-GM.sf3"},
      {{"a.sf2", "FluidR3_GM.sf3"}, "FluidR3_GM.sf3"},
      {{"b.sf3", "c.sf2"}, "b.sf3"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.empty() ? "none" : c.expected);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const std::string& f : c.files) Touch(f);
    const auto found = FindSoundFont(dir_);
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, dir_ / c.expected);
    }
  }
}

// default-GM.sf2 is an alternatives link; when it points nowhere the next
// choice is taken, and a directory named like a soundfont is no soundfont.
TEST_F(SoundFontDir, SkipsADanglingDefaultLinkAndDirectories) {
  fs::create_symlink(dir_ / "gone.sf2", dir_ / "default-GM.sf2");
  fs::create_directory(dir_ / "FluidR3_GM.sf2");
  Touch("other.sf2");
  const auto found = FindSoundFont(dir_);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, dir_ / "other.sf2");
  EXPECT_FALSE(FindSoundFont(dir_ / "no such dir").has_value());
}

// The player's own soundfont alone, else FluidSynth's default, then the
// folders in order; whatever is not a regular file is passed over.
TEST_F(SoundFontDir, SearchesTheChosenFileThenFluidSynthsDefaultThenTheFolders) {
  for (const char* d : {"sf2", "sf3", "empty"}) fs::create_directory(dir_ / d);
  Touch("mine.sf2");
  Touch("fluid.sf3");
  Touch("sf2/zz.sf2");
  Touch("sf3/default-GM.sf3");
  struct Case {
    const char* name;
    SoundFontSearch search;
    std::string expected;  // empty: none found
  };
  const std::vector<fs::path> dirs = {dir_ / "sf2", dir_ / "sf3"};
  const Case cases[] = {
      {"chosen first", {dir_ / "mine.sf2", dir_ / "fluid.sf3", dirs}, "mine.sf2"},
      {"chosen alone", {dir_ / "missing.sf2", dir_ / "fluid.sf3", dirs}, ""},
      {"chosen folder", {dir_ / "sf2", {}, dirs}, ""},
      {"fluid default", {{}, dir_ / "fluid.sf3", dirs}, "fluid.sf3"},
      {"fluid default gone", {{}, dir_ / "gone.sf3", dirs}, "sf2/zz.sf2"},
      {"first folder", {{}, {}, dirs}, "sf2/zz.sf2"},
      {"second folder", {{}, {}, {dir_ / "empty", dir_ / "sf3"}}, "sf3/default-GM.sf3"},
      {"nowhere", {{}, dir_ / "gone.sf3", {dir_ / "empty"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = FindSoundFont(c.search);
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, dir_ / c.expected);
    }
  }
}

// The first row that matches wins: a server's name must reach its own row.
TEST(AudioPeriodTest, EachDriverAndServerGetsItsRow) {
  unsetenv("BEATRECALL_AUDIO_FRAMES");
  struct Case {
    const char* driver;
    const char* server;
    int frames;
  };
  const Case cases[] = {
      {"pulseaudio", "PulseAudio (on PipeWire 0.3.65)", 256},
      {"pulseaudio", "PulseAudio (on PipeWire 1.4.2)", 1024},
      {"pulseaudio", "PulseAudio (on PipeWire 10.0.1)", 1024},
      {"pulseaudio", "pulseaudio", 384},
      {"pulseaudio", "", 384},
      {"alsa", "", 192},
      {"pipewire", "", 256},
      {"disk", "", 256},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PeriodFramesFor(c.driver, c.server), c.frames) << c.driver << " / " << c.server;
}

TEST(SoundFontSearchTest, SystemSearchAsksFluidSynthThenDebiansFolders) {
  const SoundFontSearch system = SoundFontSearch::System();
  EXPECT_TRUE(system.chosen.empty());
  EXPECT_EQ(system.fluid_default, FluidDefaultSoundFont());
  EXPECT_EQ(system.dirs, (std::vector<fs::path>{kSoundFontDir, kSoundFont3Dir}));
  const SoundFontSearch mine = SoundFontSearch::System("my.sf2");
  EXPECT_EQ(mine.chosen, "my.sf2");
  EXPECT_TRUE(mine.fluid_default.empty());
  EXPECT_TRUE(mine.dirs.empty());
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<float> ReadFloats(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  float f;
  while (in.read(reinterpret_cast<char*>(&f), sizeof f)) samples.push_back(f);
  return samples;
}

// SDL's disk driver announces itself on stderr with two lines of its own.
std::string WithoutDiskDriverNotice(const std::string& err) {
  std::string kept;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    if (line.rfind("CRITICAL: ", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

void SendEverything(MidiOutput& out) {
  for (uint32_t program : kStartUpPrograms) Send(out, program);
  Send(out, CountInLowChord);
  Send(out, BarBellOff);
  Send(out, BarBellOn);
  Send(out, HitNoteOn);
}

class LiveOutput : public SoundFontDir {};

// SDL's disk driver, writing the device's samples to `file` at a device's pace.
struct DiskAudio {
  explicit DiskAudio(const fs::path& file)
      : driver("SDL_AUDIODRIVER", "disk"), file("SDL_DISKAUDIOFILE", file.string()) {}
  ScopedEnv driver;
  ScopedEnv file;
};

// The real output with the system's soundfont, heard through the disk driver.
class SoundingOutput : public LiveOutput {
 protected:
  void SetUp() override {
    LiveOutput::SetUp();
    if (!FindSoundFont(kSoundFontDir)) GTEST_SKIP() << "no .sf2 in " << kSoundFontDir;
    disk_file_ = dir_ / "out.raw";
    disk_.emplace(disk_file_);
  }
  fs::path disk_file_;
  std::optional<DiskAudio> disk_;
};

// Whatever is missing, the game runs on without sound: every call is
// harmless and stderr gets exactly one line naming what is missing.
TEST_F(LiveOutput, WithoutSoundfontOrDeviceItIsSilentAndSaysSoOnce) {
  const fs::path disk_file = dir_ / "out.raw";
  ScopedEnv file("SDL_DISKAUDIOFILE", disk_file.string());
  fs::create_directory(dir_ / "empty");
  fs::create_directory(dir_ / "broken");
  std::ofstream(dir_ / "broken" / "default-GM.sf2") << "not a soundfont";

  const bool have_soundfont = FindSoundFont(kSoundFontDir).has_value();

  struct Case {
    const char* name;
    SoundFontSearch search;
    const char* driver;
    const char* device;  // SDL's AUDIODEV, or null
    const char* says;
  };
  const SoundFontSearch system{{}, {}, {kSoundFontDir}};
  const Case cases[] = {
      {"no soundfont", {{}, {}, {dir_ / "empty"}}, "disk", nullptr, "fluid-soundfont-gm"},
      {"not a soundfont", {{}, {}, {dir_ / "broken"}}, "disk", nullptr, "not a SoundFont 2 file"},
      {"chosen file missing", {dir_ / "mine.sf2", {}, {}}, "disk", nullptr, "no soundfont file"},
      {"no audio driver", system, "no-such-driver", nullptr, "no audio output"},
      // ALSA without the device: the library's own complaints stay off stderr.
      {"no ALSA device", system, "alsa", "no_such_pcm", "no audio output device"},
  };
  // Prepared ahead or not, the one line comes with Open, where the game's
  // other start-up lines come.
  for (const Case& c : cases) for (const bool prepare : {false, true}) {
    SCOPED_TRACE(std::string(c.name) + (prepare ? ", prepared ahead" : ""));
    if (c.search.dirs == system.dirs && !have_soundfont) continue;
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    std::optional<ScopedEnv> device;
    if (c.device != nullptr) device.emplace("AUDIODEV", c.device);
    fs::remove(disk_file);
    ::testing::internal::CaptureStderr();
    {
      SynthMidiOutput out(c.search);
      if (prepare) {
        out.Prepare();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ::testing::internal::CaptureStderr();
      }
      out.Open();
      EXPECT_FALSE(out.WaitUntilSounding(std::chrono::seconds(60)));
      EXPECT_FALSE(out.Obtained().has_value());
      // Without a device the synthesizer stays loaded, for a device that comes.
      if (c.device == nullptr) {
        EXPECT_EQ(out.Synth(), nullptr);
      }
      SendEverything(out);
      out.Reset();
      out.Close();
      out.Reset();
      out.ShortMsg(HitNoteOn);
      out.Close();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n');
    // The device opens only for a loaded synthesizer: the disk driver never made its file.
    EXPECT_FALSE(fs::exists(disk_file));
  }
}

// The audio device opens only for a loaded synthesizer: a soundfont with a
// good header that fails to load leaves the disk driver's file unmade.
TEST_F(LiveOutput, ASoundFontThatFailsToLoadNeverOpensTheDevice) {
  const fs::path disk_file = dir_ / "out.raw";
  DiskAudio disk(disk_file);
  std::ofstream(dir_ / "default-GM.sf2", std::ios::binary)
      << std::string("RIFF\x04\0\0\0sfbk", 12) << std::string(64, '\x7f');

  ::testing::internal::CaptureStderr();
  {
    SynthMidiOutput out(SoundFontSearch{{}, {}, {dir_}});
    out.Open();
    EXPECT_FALSE(out.WaitUntilSounding(std::chrono::seconds(60)));
    EXPECT_FALSE(out.Obtained().has_value());
    EXPECT_EQ(out.Synth(), nullptr);
    SendEverything(out);
    out.Close();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(disk_file));
  // The game's own line; the library's DLS loader, tried after the SoundFont
  // one, may add a complaint of its own through GLib.
  EXPECT_NE(err.find("beatrecall: cannot load the soundfont " + (dir_ / "default-GM.sf2").string()),
            std::string::npos)
      << err;
}

// A damaged soundfont, cut from the system's or with a size field gone
// wrong: the game's one line, and none of the SoundFont reader's own (a
// GLib CRITICAL block before the line, until its log went through the game).
TEST_F(LiveOutput, ADamagedSoundFontGivesExactlyTheGamesLine) {
  const std::optional<fs::path> system = FindSoundFont(kSoundFontDir);
  if (!system) GTEST_SKIP() << "no .sf2 in " << kSoundFontDir;
  const fs::path disk_file = dir_ / "out.raw";
  DiskAudio disk(disk_file);
  std::string head(4096, '\0');
  std::ifstream(*system, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
  ASSERT_EQ(head.compare(0, 4, "RIFF"), 0);
  std::string huge_riff = head;
  huge_riff.replace(4, 4, std::string("\xf0\xff\xff\xff", 4));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"12 bytes", head.substr(0, 12)},
      {"100 bytes", head.substr(0, 100)},
      {"1000 bytes", head.substr(0, 1000)},
      {"a RIFF size of 0xFFFFFFF0", huge_riff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "damaged.sf2";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    ::testing::internal::CaptureStderr();
    {
      SynthMidiOutput out(SoundFontSearch{file, {}, {}});
      out.Open();
      EXPECT_FALSE(out.WaitUntilSounding(std::chrono::seconds(60)));
      EXPECT_EQ(out.Synth(), nullptr);
      out.Close();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("beatrecall: cannot load the soundfont " + file.string(), 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// Prepared ahead, the synthesizer loads on its own thread; Open waits for it
// and sounds as it would alone. Closed unopened, the output waits for the
// loading, opens no device and says nothing.
TEST_F(SoundingOutput, PreparedAheadOpensLoadedOrClosesQuietly) {

  ::testing::internal::CaptureStderr();
  {
    SynthMidiOutput out;
    out.Prepare();
    out.Prepare();  // once is enough
    out.Open();
    ASSERT_TRUE(out.WaitUntilSounding(std::chrono::seconds(60)));
    ASSERT_TRUE(out.Obtained().has_value());
    EXPECT_EQ(out.Obtained()->frequency, 48000);
    ASSERT_NE(out.Synth(), nullptr);
    EXPECT_EQ(out.Synth()->SampleRate(), 48000);
    SendEverything(out);
    EXPECT_EQ(out.Synth()->PresetOn(9).rfind("128:", 0), 0u) << out.Synth()->PresetOn(9);
    out.Reset();
    out.Close();
  }
  EXPECT_TRUE(fs::exists(disk_file_));
  fs::remove(disk_file_);
  {
    SynthMidiOutput out;
    out.Prepare();
    out.Close();
    EXPECT_EQ(out.Synth(), nullptr);
    out.Open();  // closed stays closed
    EXPECT_EQ(out.Synth(), nullptr);
    EXPECT_FALSE(out.Obtained().has_value());
    SendEverything(out);
    out.Close();
  }
  {
    SynthMidiOutput out;
    out.Prepare();
  }  // destroyed while it may still be loading
  // (SDL's disk driver names its file on stderr itself.)
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("beatrecall"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(disk_file_));
}

// A soundfont that takes long to read holds nothing up: Open and every
// message return while the loader is still held back, and the programs
// chosen meanwhile are those in force when the synthesizer joins.
TEST_F(SoundingOutput, ASlowLoadingHoldsNothingUpAndLosesNoProgram) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  bool loader_started = false;
  SynthLoader slow = [&](const fs::path& soundfont, double rate, std::string* error) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      loader_started = true;
      released_cv.notify_all();
      // Held until the test lets go, or a minute should Open wait for it.
      released_cv.wait_for(lock, std::chrono::minutes(1), [&] { return released; });
    }
    return GmSynth::Load(soundfont, rate, error);
  };
  ::testing::internal::CaptureStderr();
  SynthMidiOutput out(SoundFontSearch{{}, {}, {kSoundFontDir}}, slow);
  out.Prepare();
  {
    std::unique_lock<std::mutex> lock(mutex);
    released_cv.wait(lock, [&] { return loader_started; });
  }
  out.Open();
  for (uint32_t program : kStartUpPrograms) Send(out, program);
  constexpr uint32_t kHarpsichordOnChannel4 = 0xC3u | (6u << 8);
  out.ShortMsg(kHarpsichordOnChannel4);
  Send(out, HitNoteOn);  // silent, and harmless
  out.Reset();
  EXPECT_EQ(out.Synth(), nullptr);
  EXPECT_FALSE(out.Obtained().has_value());
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  ASSERT_TRUE(out.WaitUntilSounding(std::chrono::seconds(60)));
  ASSERT_NE(out.Synth(), nullptr);
  EXPECT_EQ(out.Synth()->PresetOn(9).rfind("128:", 0), 0u) << out.Synth()->PresetOn(9);
  EXPECT_EQ(out.Synth()->PresetOn(1).rfind("0:11 ", 0), 0u) << out.Synth()->PresetOn(1);
  EXPECT_EQ(out.Synth()->PresetOn(0).rfind("0:35 ", 0), 0u) << out.Synth()->PresetOn(0);
  EXPECT_EQ(out.Synth()->PresetOn(3).rfind("0:6 ", 0), 0u) << out.Synth()->PresetOn(3);
  out.Close();
  EXPECT_EQ(WithoutDiskDriverNotice(::testing::internal::GetCapturedStderr()), "");
}

// The real output through SDL's disk driver, which writes the device's
// samples to a file at the device's pace.
TEST_F(SoundingOutput, PlaysThroughSdlAndResetThenCloseLeaveSilence) {

  ::testing::internal::CaptureStderr();
  SynthMidiOutput out;
  out.Open();
  out.Open();  // once is enough; a second call changes nothing
  ASSERT_TRUE(out.WaitUntilSounding(std::chrono::seconds(60)));
  ASSERT_TRUE(out.Obtained().has_value());
  const AudioFormat format = *out.Obtained();
  EXPECT_EQ(format.driver, "disk");
  EXPECT_EQ(format.channels, 2);
  EXPECT_LE(format.period_frames, 256);
  // The disk driver cannot tell a rate of its own, so the synthesizer was
  // loaded at 48 kHz and the device opened at that rate.
  EXPECT_EQ(format.frequency, 48000);
  ASSERT_NE(out.Synth(), nullptr);
  EXPECT_EQ(out.Synth()->SampleRate(), format.frequency);

  SendEverything(out);
  // The start-up programs, sent right after Open, are in force: the drum
  // bank on channel 10, Vibraphone on 2 and Fretless Bass on 1.
  ASSERT_NE(out.Synth(), nullptr);
  EXPECT_EQ(out.Synth()->PresetOn(9).rfind("128:", 0), 0u) << out.Synth()->PresetOn(9);
  EXPECT_EQ(out.Synth()->PresetOn(1).rfind("0:11 ", 0), 0u) << out.Synth()->PresetOn(1);
  EXPECT_EQ(out.Synth()->PresetOn(0).rfind("0:35 ", 0), 0u) << out.Synth()->PresetOn(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  out.Reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  out.Close();
  out.Close();
  out.ShortMsg(HitNoteOn);
  out.Reset();
  EXPECT_EQ(WithoutDiskDriverNotice(::testing::internal::GetCapturedStderr()), "");

  const std::vector<float> samples = ReadFloats(disk_file_);
  const int frames = static_cast<int>(samples.size() / 2);
  const int tail = format.frequency / 20;  // the last 50 ms, well after the reset
  ASSERT_GT(frames, format.frequency / 4) << "the device wrote too little";
  const float peak = std::abs(*std::max_element(
      samples.begin(), samples.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(peak, 1.0f);  // no clipping
  EXPECT_LT(Energy(samples, frames - tail, frames), 1e-12);
}

}  // namespace
}  // namespace br
