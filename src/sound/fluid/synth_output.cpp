#include "sound/fluid/synth_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <iterator>
#include <system_error>
#include <utility>

#include "base/line_text.h"
#include "sound/device/audio_stream_name.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

constexpr int kFallbackFrequency = 48000;
// How often the device is looked at.
constexpr std::chrono::milliseconds kWatchEvery{250};
// How long after a loss (or a device that would not open) it is tried again,
// attempt by attempt: a restarted server is usually back within a second or
// two, so the first tries come soon; later ones every few seconds.
constexpr std::chrono::milliseconds kRetryAfter[] = {std::chrono::milliseconds{250},
                                                     std::chrono::milliseconds{250},
                                                     std::chrono::milliseconds{500},
                                                     std::chrono::milliseconds{1000},
                                                     std::chrono::milliseconds{1000}};
constexpr std::chrono::milliseconds kRetryLater{3000};
// While no device renders, the synthesizer is run on this often.
constexpr std::chrono::milliseconds kUnheardEvery{50};
// A gap between two fills this long is a stall, not a late period: twice
// the longest buffering any server gives the game, with room.
constexpr std::chrono::milliseconds kStall{100};

std::chrono::milliseconds RetryAfter(size_t attempt) {
  return attempt < std::size(kRetryAfter) ? kRetryAfter[attempt] : kRetryLater;
}

constexpr uint32_t kProgramChange = 0xC;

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

SynthMidiOutput::SynthMidiOutput(SoundFontSearch search, SynthLoader load)
    : search_(std::move(search)), load_(std::move(load)) {
  programs_.fill(-1);
}

SynthMidiOutput::~SynthMidiOutput() { Close(); }

void SynthMidiOutput::Say(const std::string& line) {
  std::fprintf(stderr, "beatrecall: %s\n", LineText(line).c_str());
}

// Called with mutex_ held; true when the line is to be said now (the game
// has opened its output), else Open says it.
bool SynthMidiOutput::GiveUp(const std::string& what_is_missing) {
  given_up_ = true;
  failure_ = what_is_missing + "; playing without sound";
  changed_.notify_all();
  return opened_;
}

void SynthMidiOutput::Prepare() {
  if (prepared_) return;
  prepared_ = true;

  std::lock_guard<std::mutex> lock(mutex_);  // not opened yet: GiveUp leaves the line to Open
  const std::optional<std::filesystem::path> soundfont = FindSoundFont(search_);
  if (!soundfont) {
    GiveUp(DescribeFailedSearch(search_));
    return;
  }
  // Judged before the device opens, so a bad file never touches the audio.
  if (auto problem = SoundFontProblem(*soundfont)) {
    GiveUp(*problem);
    return;
  }

  QuietAlsa();
  NameAudioStream();
  // On the game's thread, before the window: SDL's subsystems start and stop
  // on one thread only.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    GiveUp(std::string("no audio output (") + SDL_GetError() + ")");
    return;
  }
  audio_subsystem_ = true;
  frequency_ = DeviceFrequency();
  try {
    keeper_ = std::thread([this, path = *soundfont] {
      Keep(path);
      // SDL keeps its error text per thread and frees it only for threads of
      // its own making.
      SDL_TLSCleanup();
    });
  } catch (const std::system_error&) {
    GiveUp("no thread to spare for the synthesizer");
  }
}

void SynthMidiOutput::Open() {
  Prepare();
  std::lock_guard<std::mutex> lock(mutex_);
  if (opened_) return;
  opened_ = true;
  if (!failure_.empty()) Say(failure_);
  changed_.notify_all();  // the keeper may open the device now
}

// The keeper's thread: the loading, then the device for as long as the output lives.
void SynthMidiOutput::Keep(std::filesystem::path soundfont) {
  std::string error;
  std::unique_ptr<GmSynth> synth = load_(soundfont, frequency_, &error);
  if (!synth) {
    // Said outside the lock: a stderr nobody reads must not hold up a message.
    std::unique_lock<std::mutex> lock(mutex_);
    if (!GiveUp(error)) return;
    const std::string line = failure_;
    lock.unlock();
    Say(line);
    return;
  }
  // A program change reads its preset's samples (tens of milliseconds for
  // the drum kit, far longer from a slow disk); the start-up programs are
  // read here, so the game's own changes find them loaded.
  for (uint32_t program : kStartUpPrograms) synth->ShortMsg(program);
  Join(std::move(synth));
  KeepDevice();
}

// The programs the game chose meanwhile go to the synthesizer as it joins,
// so it holds the state it would have had from the start.
void SynthMidiOutput::Join(std::unique_ptr<GmSynth> synth) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int channel = 0; channel < kChannels; ++channel)
    if (programs_[static_cast<size_t>(channel)] >= 0)
      synth->ShortMsg((kProgramChange << 4) | static_cast<uint32_t>(channel) |
                      (static_cast<uint32_t>(programs_[static_cast<size_t>(channel)]) << 8));
  synth_ = std::move(synth);
}

bool SynthMidiOutput::Rest(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, time, [this] { return stopping_; });
}

// The device is opened only once the game has opened its output, so SDL's
// audio calls here never meet the platform's own start-up. A device that is
// lost, or will not open, is tried again, each time with SDL's audio driver
// started anew; meanwhile the synthesizer keeps real time unheard.
void SynthMidiOutput::KeepDevice() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return opened_ || stopping_; });
    if (stopping_) return;
  }
  AudioDevice device(&SynthMidiOutput::RenderInto, this);
  unheard_ = std::make_unique<UnheardTime>(*synth_);
  SetRanTo(UnheardTime::Clock::now());
  bool restart_driver = false;
  bool silent = false;  // a line has said the sound is missing
  size_t attempt = 0;   // tries since the sound went
  for (;;) {
    std::string why;
    if (device.Open(frequency_, restart_driver, &why)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        obtained_ = device.Format();
        changed_.notify_all();
      }
      if (silent) Say("the sound output is back");
      silent = false;
      attempt = 0;
      bool stopped = false;
      while (!(stopped = Rest(kWatchEvery)))
        if (device.Lost()) break;
      if (stopped) return;
      device.Close();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        obtained_.reset();
      }
      Say("the sound output was lost; trying to reopen it");
      silent = true;
    } else if (!silent) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        given_up_ = true;  // for now: WaitUntilSounding returns
        changed_.notify_all();
      }
      Say("no audio output device (" + why + "); playing without sound");
      silent = true;
    }
    restart_driver = true;
    // From the device's last fill on.
    unheard_->Start(RanTo());
    if (RestUnheard(RetryAfter(attempt++))) return;
  }
}

bool SynthMidiOutput::RestUnheard(std::chrono::milliseconds time) {
  const auto until = UnheardTime::Clock::now() + time;
  for (;;) {
    const auto now = UnheardTime::Clock::now();
    unheard_->RunTo(now);
    SetRanTo(now);
    if (now >= until) return false;
    if (Rest(std::min<std::chrono::milliseconds>(
            kUnheardEvery, std::chrono::ceil<std::chrono::milliseconds>(until - now))))
      return true;
  }
}

UnheardTime::Clock::time_point SynthMidiOutput::RanTo() const {
  return UnheardTime::Clock::time_point(
      UnheardTime::Clock::duration(ran_to_.load(std::memory_order_acquire)));
}

void SynthMidiOutput::SetRanTo(UnheardTime::Clock::time_point t) {
  ran_to_.store(t.time_since_epoch().count(), std::memory_order_release);
}

void SynthMidiOutput::RenderInto(void* self, float* interleaved, int frames) {
  // Runs on SDL's audio thread; synth_ and unheard_ are set before any device
  // opens, and the keeper closes the device before it touches unheard_ again
  // or Close lets synth_ go.
  auto* output = static_cast<SynthMidiOutput*>(self);
  // A device that stopped asking for sound for a while (a server that let
  // the stream wait, a device just opened after a loss) would otherwise
  // start every note sent meanwhile at once.
  const auto now = UnheardTime::Clock::now();
  const auto ran_to = output->RanTo();
  if (now - ran_to > kStall) {
    output->unheard_->Start(ran_to);
    output->unheard_->RunTo(now);
  }
  output->SetRanTo(now);
  output->synth_->Render(interleaved, frames);
}

void SynthMidiOutput::ShortMsg(uint32_t message) {
  GmSynth* synth = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    synth = synth_.get();
    if (synth == nullptr) {
      if (((message & 0xFFu) >> 4) == kProgramChange)
        programs_[message & 0x0Fu] = static_cast<int>((message >> 8) & 0x7Fu);
      return;
    }
  }
  synth->ShortMsg(message);
}

void SynthMidiOutput::Reset() {
  GmSynth* synth = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    synth = synth_.get();
  }
  if (synth != nullptr) synth->Reset();
}

bool SynthMidiOutput::WaitUntilSounding(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout,
                    [this] { return obtained_.has_value() || given_up_ || stopping_; });
  return obtained_.has_value();
}

std::optional<AudioFormat> SynthMidiOutput::Obtained() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return obtained_;
}

const GmSynth* SynthMidiOutput::Synth() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return synth_.get();
}

void SynthMidiOutput::Close() {
  prepared_ = true;  // a closed output stays closed
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (keeper_.joinable()) keeper_.join();  // a loading never outlives its output
  std::lock_guard<std::mutex> lock(mutex_);
  opened_ = true;
  unheard_.reset();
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
