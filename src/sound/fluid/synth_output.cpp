#include "sound/fluid/synth_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <system_error>
#include <utility>

#include "sound/midi_catalogue.h"

namespace br {
namespace {

// A click must sound in the frame that draws it: 256 frames a period at
// 48 kHz is 5.3 ms, and SDL's ALSA backend keeps two periods, 10.7 ms.
constexpr int kFallbackFrequency = 48000;
constexpr int kWantedPeriodFrames = 256;
constexpr int kChannels = 2;

// The default device's own rate, so SDL need not resample; 48 kHz where the
// driver cannot tell (the disk driver among them).
int DeviceFrequency() {
  SDL_AudioSpec info{};
  if (SDL_GetDefaultAudioInfo(nullptr, &info, 0) == 0 && info.freq > 0) return info.freq;
  return kFallbackFrequency;
}

// With no sound card, the ALSA library prints its own reasons to stderr,
// several lines of them, as SDL tries the device. The game's one line
// already carries SDL's account of the failure, so ALSA is asked to keep
// quiet. SDL loads the library at run time; it is reached the same way, and
// nothing is done where it is absent.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&IgnoreAlsaError);
    return true;  // stays loaded, so the handler outlives SDL's own handle
  }();
  (void)done;
}

}  // namespace

SynthMidiOutput::SynthMidiOutput(SoundFontSearch search) : search_(std::move(search)) {}

SynthMidiOutput::~SynthMidiOutput() { Close(); }

void SynthMidiOutput::GiveUp(const std::string& what_is_missing) {
  std::fprintf(stderr, "beatrecall: %s; playing without sound\n", what_is_missing.c_str());
  Close();
}

void SynthMidiOutput::Prepare() {
  if (prepared_) return;
  prepared_ = true;

  const std::optional<std::filesystem::path> soundfont = FindSoundFont(search_);
  if (!soundfont) {
    failure_ = DescribeFailedSearch(search_);
    return;
  }
  // Judged before the device opens, so a bad file never touches the audio.
  if (auto problem = SoundFontProblem(*soundfont)) {
    failure_ = *problem;
    return;
  }

  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure_ = std::string("no audio output (") + SDL_GetError() + ")";
    return;
  }
  audio_subsystem_ = true;

  // The synthesizer and its soundfont are loaded before the device opens:
  // an open device's thread runs at a raised priority, and on a busy machine
  // it can keep the loading starved for seconds. So the rate is settled first,
  // and the device is opened at it.
  frequency_ = DeviceFrequency();
  auto load = [path = *soundfont, frequency = frequency_] {
    Loaded loaded;
    loaded.synth = GmSynth::Load(path, frequency, &loaded.error);
    // A program change reads its preset's samples (tens of milliseconds for
    // the drum kit); the start-up programs are read here, off the game's
    // thread, so the game's own changes find them loaded.
    if (loaded.synth)
      for (uint32_t program : kStartUpPrograms) loaded.synth->ShortMsg(program);
    return loaded;
  };
  try {
    loading_ = std::async(std::launch::async, load);
  } catch (const std::system_error&) {  // no thread to spare: load here, later
    loading_ = std::async(std::launch::deferred, load);
  }
}

void SynthMidiOutput::WaitForLoading() {
  if (!loading_.valid()) return;
  Loaded loaded = loading_.get();
  synth_ = std::move(loaded.synth);
  if (!synth_) failure_ = loaded.error;
}

void SynthMidiOutput::Open() {
  if (opened_) return;
  opened_ = true;

  Prepare();
  WaitForLoading();
  if (!failure_.empty()) {
    GiveUp(failure_);
    return;
  }

  SDL_AudioSpec want{};
  want.freq = frequency_;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kWantedPeriodFrames;
  want.callback = &SynthMidiOutput::RenderInto;
  want.userdata = this;
  SDL_AudioSpec have{};
  // SDL converts to another rate itself; the device's own period spares the
  // buffering a fixed one would bring.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    GiveUp(std::string("no audio output device (") + SDL_GetError() + ")");
    return;
  }
  device_ = device;
  const char* driver = SDL_GetCurrentAudioDriver();
  obtained_ = AudioFormat{driver != nullptr ? driver : "", have.freq, have.samples, have.channels};
  constexpr int kPlay = 0;  // SDL's pause_on flag
  SDL_PauseAudioDevice(device_, kPlay);
}

void SynthMidiOutput::RenderInto(void* self, uint8_t* stream, int bytes) {
  // Runs on SDL's audio thread; synth_ is set before the device opens, and
  // Close stops the device before synth_ goes.
  auto* out = static_cast<SynthMidiOutput*>(self);
  const int frames = bytes / static_cast<int>(sizeof(float) * kChannels);
  out->synth_->Render(reinterpret_cast<float*>(stream), frames);
}

void SynthMidiOutput::ShortMsg(uint32_t message) {
  if (synth_) synth_->ShortMsg(message);
}

void SynthMidiOutput::Reset() {
  if (synth_) synth_->Reset();
}

void SynthMidiOutput::Close() {
  WaitForLoading();  // a loading never outlives its output
  prepared_ = opened_ = true;  // a closed output stays closed
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  synth_.reset();
  obtained_.reset();
  if (audio_subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_subsystem_ = false;
  }
}

std::unique_ptr<MidiOutput> MakeDefaultMidiOutput(const std::filesystem::path& chosen) {
  return std::make_unique<SynthMidiOutput>(SoundFontSearch::System(chosen));
}

}  // namespace br
