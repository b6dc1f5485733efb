#include "sound/fluid/fluid_synth.h"

#include <fluidsynth.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace br {
namespace {

namespace fs = std::filesystem;

struct IntSetting {
  const char* name;
  int value;
};

// Only the presets the game selects get their samples read, so the running
// game stays small. No reverb or chorus: a metronome and a hit note are best
// dry, a tail would smear the onsets the player times against, and Reset
// must leave silence at once. Six notes at most sound together, each a few
// voices in a GM soundfont, so 64 voices leave room for release tails.
constexpr IntSetting kIntSettings[] = {
    {"synth.dynamic-sample-loading", 1},
    {"synth.reverb.active", 0},
    {"synth.chorus.active", 0},
    {"synth.polyphony", 64},
    {"synth.threadsafe-api", 1},  // messages come from the game, rendering from audio
};

// The library's 0.2 leaves the loudest sound (the hit note) near -18 dBFS;
// 0.5 brings it to about -10 dBFS with headroom for a bell, a chord and the
// hit note together.
constexpr double kGain = 0.5;

// The library logs to stderr on its own. The game keeps stderr to its one
// line about missing sound, so messages are held back and the last error is
// kept for that line.
std::mutex g_log_mutex;
std::string g_last_error;

void KeepLastError(int level, const char* message, void*) {
  if (level > FLUID_ERR || message == nullptr) return;
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_last_error = message;
}

void DropMessage(int, const char*, void*) {}

// Its SoundFont reader (libinstpatch, through GLib) logs past those log
// functions: a damaged file printed a CRITICAL block of its own before the
// game's line. Those messages go the way of the library's other warnings;
// an error, after which GLib ends the program, still says why in one line.
void QuietGLibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if ((level & G_LOG_LEVEL_ERROR) == 0) return;
  std::string line = std::string(domain != nullptr ? domain : "the sound library") + ": " +
                     (message != nullptr ? message : "");
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  std::fprintf(stderr, "beatrecall: %s\n", line.c_str());
}

void QuietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, KeepLastError, nullptr);
    fluid_set_log_function(FLUID_ERR, KeepLastError, nullptr);
    fluid_set_log_function(FLUID_WARN, DropMessage, nullptr);
    fluid_set_log_function(FLUID_INFO, DropMessage, nullptr);
    fluid_set_log_function(FLUID_DBG, DropMessage, nullptr);
    constexpr auto kAllLevels =
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    // The reader logs without a domain of its own; the others are its and GLib's.
    for (const char* domain : {static_cast<const char*>(nullptr), "libInstPatch", "GLib",
                               "GLib-GObject"})
      g_log_set_handler(domain, kAllLevels, QuietGLibMessage, nullptr);
  });
}

std::string TakeLastError() {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  std::string e = std::move(g_last_error);
  g_last_error.clear();
  return e;
}

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);  // follows links
}

}  // namespace

std::optional<fs::path> FindSoundFont(const fs::path& dir) {
  for (const char* preferred : {"default-GM.sf2", "default-GM.sf3", "FluidR3_GM.sf2", "FluidR3_GM.sf3"}) {
    fs::path p = dir / preferred;
    if (IsRegularFile(p)) return p;
  }
  std::vector<fs::path> others;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if ((p.extension() == ".sf2" || p.extension() == ".sf3") && IsRegularFile(p)) others.push_back(p);
  }
  if (others.empty()) return std::nullopt;
  return *std::min_element(others.begin(), others.end());
}

fs::path FluidDefaultSoundFont() {
  QuietLibraryLog();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) return {};
  char* value = nullptr;
  fs::path found;
  if (fluid_settings_dupstr(settings, "synth.default-soundfont", &value) == FLUID_OK && value != nullptr)
    found = value;
  fluid_free(value);
  delete_fluid_settings(settings);
  return found;
}

SoundFontSearch SoundFontSearch::System(fs::path chosen) {
  if (!chosen.empty()) return {std::move(chosen), {}, {}};
  return {{}, FluidDefaultSoundFont(), {kSoundFontDir, kSoundFont3Dir}};
}

std::optional<fs::path> FindSoundFont(const SoundFontSearch& search) {
  if (!search.chosen.empty()) {
    if (IsRegularFile(search.chosen)) return search.chosen;
    return std::nullopt;
  }
  if (!search.fluid_default.empty() && IsRegularFile(search.fluid_default)) return search.fluid_default;
  for (const fs::path& dir : search.dirs)
    if (auto found = FindSoundFont(dir)) return found;
  return std::nullopt;
}

std::string DescribeFailedSearch(const SoundFontSearch& search) {
  if (!search.chosen.empty()) return "no soundfont file " + search.chosen.string();
  std::string places;
  if (!search.fluid_default.empty()) places = search.fluid_default.string() + " (FluidSynth's default)";
  for (const fs::path& dir : search.dirs) places += (places.empty() ? "" : ", ") + dir.string();
  return "no General MIDI soundfont (.sf2 or .sf3) at " + places +
         " (install fluid-soundfont-gm, or name one with --soundfont)";
}

std::optional<std::string> SoundFontProblem(const fs::path& soundfont) {
  // Only a file that opens like a SoundFont goes to the library: its other
  // loaders would report a stranger file on stderr past its log functions.
  QuietLibraryLog();
  if (fluid_is_soundfont(soundfont.c_str())) return std::nullopt;
  return "cannot load the soundfont " + soundfont.string() + ": not a SoundFont 2 file";
}

std::unique_ptr<GmSynth> GmSynth::Load(const fs::path& soundfont, double sample_rate,
                                       std::string* error) {
  if (auto problem = SoundFontProblem(soundfont)) {
    *error = *problem;
    return nullptr;
  }
  TakeLastError();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    *error = "cannot create the synthesizer settings";
    return nullptr;
  }
  for (const IntSetting& s : kIntSettings) fluid_settings_setint(settings, s.name, s.value);
  fluid_settings_setnum(settings, "synth.gain", kGain);
  fluid_settings_setnum(settings, "synth.sample-rate", sample_rate);

  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    std::string why = TakeLastError();
    *error = "cannot start the synthesizer" + (why.empty() ? "" : ": " + why);
    delete_fluid_settings(settings);
    return nullptr;
  }
  // Without the usual preset reset no channel gets the soundfont's piano and
  // standard kit: the game's own program changes pick the only presets whose
  // samples are read (8 MB less with FluidR3_GM).
  constexpr int kNoPresetReset = 0;
  if (fluid_synth_sfload(synth, soundfont.c_str(), kNoPresetReset) == FLUID_FAILED) {
    std::string why = TakeLastError();
    *error = "cannot load the soundfont " + soundfont.string() + (why.empty() ? "" : ": " + why);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  return std::unique_ptr<GmSynth>(new GmSynth(settings, synth));
}

GmSynth::GmSynth(fluid_settings_t* settings, fluid_synth_t* synth)
    : settings_(settings), synth_(synth) {}

GmSynth::~GmSynth() {
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

void GmSynth::ShortMsg(uint32_t message) {
  const int status = static_cast<int>(message & 0xFFu);
  const int data1 = static_cast<int>((message >> 8) & 0xFFu);
  const int data2 = static_cast<int>((message >> 16) & 0xFFu);
  const int channel = status & 0x0F;
  // The game sends these three kinds only; anything else has no effect. A
  // data byte above 127 is refused by the library itself.
  switch (status >> 4) {
    case 0x8:
      fluid_synth_noteoff(synth_, channel, data1);
      break;
    case 0x9:
      fluid_synth_noteon(synth_, channel, data1, data2);
      break;
    case 0xC:
      fluid_synth_program_change(synth_, channel, data1);
      break;
    default:
      break;
  }
}

void GmSynth::Reset() { fluid_synth_all_sounds_off(synth_, -1); }

void GmSynth::Render(float* interleaved, int frames) {
  fluid_synth_write_float(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
}

int GmSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(synth_); }

double GmSynth::SampleRate() const {
  double rate = 0;
  fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
  return rate;
}

std::string GmSynth::PresetOn(int channel) const {
  fluid_preset_t* preset = fluid_synth_get_channel_preset(synth_, channel);
  if (preset == nullptr) return "none";
  return std::to_string(fluid_preset_get_banknum(preset)) + ":" +
         std::to_string(fluid_preset_get_num(preset)) + " " + fluid_preset_get_name(preset);
}

}  // namespace br
