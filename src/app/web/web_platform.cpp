#include "app/web/web_platform.h"

#include <emscripten.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/web/page_calls.h"
#include "base/line_text.h"
#include "render/image.h"
#include "store/hiscore_file.h"
#include "store/hiscore_text.h"

namespace br {
namespace {

// Between the key reads of a Space wait: a frame's time, or less when a key
// event comes, as on the desktop.
constexpr double kKeyWaitRestMs = 25;

// The storage's reason, as one line names it.
std::string StorageError() {
  char* text = br_page_score_error();
  std::string reason = text != nullptr ? text : "unknown reason";
  std::free(text);
  return reason;
}

bool Refuse(const std::string& why, const char* outcome) {
  std::fprintf(stderr, "beatrecall: could not save the best list to the browser's storage: %s; %s\n",
               LineText(why).c_str(), outcome);
  return false;
}

// Reads the stored list as the desktop reads its file: the first
// kHiScoreReadLimit bytes.
HiScoreFileRead ReadStored() {
  HiScoreFileRead r;
  const int size = br_page_score_size();
  if (size == -1) return r;
  if (size < 0) {
    r.status = HiScoreFileRead::Status::Unreadable;
    r.reason = "the browser's storage cannot be read (" + StorageError() + ")";
    return r;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  br_page_score_copy(bytes.data(), size);
  if (bytes.size() > kHiScoreReadLimit) bytes.resize(kHiScoreReadLimit);
  r.status = HiScoreFileRead::Status::Read;
  r.bytes = std::move(bytes);
  return r;
}

// Lets go of the lock shared by the game's tabs at the end of a scope.
class StorageUnlock {
 public:
  StorageUnlock() = default;
  ~StorageUnlock() { br_page_score_unlock(); }
  StorageUnlock(const StorageUnlock&) = delete;
  StorageUnlock& operator=(const StorageUnlock&) = delete;
};

}  // namespace

WebPlatform::WebPlatform(std::unique_ptr<MidiOutput> midi)
    : midi_(midi ? std::move(midi) : std::make_unique<SilentMidiOutput>()),
      origin_ms_(emscripten_get_now()) {}

void WebPlatform::AttachImage(const Image& image) { image_.Attach(image); }

uint32_t WebPlatform::TickCount() {
  last_tick_ = static_cast<uint64_t>(emscripten_get_now() - origin_ms_);
  return static_cast<uint32_t>(last_tick_);
}

// The page has no close: leaving it ends the sound from the page's own
// handler, and the game is gone with the page.
bool WebPlatform::PumpEvents(int32_t ms_left) {
  if (const Image* due = image_.Due()) Show(*due, image_.Presented());
  // To the millisecond boundary at the last tick read plus ms_left; between
  // the key reads of a Space wait, a frame's time.
  if (ms_left < 0)
    rest_until_ = emscripten_get_now() + kKeyWaitRestMs;
  else if (ms_left == 0)
    rest_until_ = -1;
  else
    rest_until_ = origin_ms_ + static_cast<double>(last_tick_ + static_cast<uint64_t>(ms_left));
  return false;
}

double WebPlatform::TakeRest() { return std::exchange(rest_until_, -1); }

bool WebPlatform::KeyDown(Key key) { return br_page_key_down(static_cast<int>(key)) != 0; }

void WebPlatform::Reseed() {
  random_.Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

// A damaged stored list is reported as the desktop reports its file.
HiScoreFileRead WebPlatform::ReadHiScoreFile() {
  HiScoreFileRead r = ReadStored();
  if (r.status == HiScoreFileRead::Status::Read)
    SayWhatDoesNotDecode("the list in the browser's storage", r.bytes);
  return r;
}

// Under the lock of every tab of the game, the list is read again and the
// composed one written over it, so that a save in another tab between this
// tab's read and its save keeps its place.
bool WebPlatform::TakeHiScoreLock() {
  br_page_score_lock();
  return false;
}

bool WebPlatform::SaveHiScoreFile(const HiScoreComposer& compose) {
  const StorageUnlock unlock;
  // As the desktop, which waits as long for its lock, keeps the old list.
  if (br_page_score_lock_held() == 0)
    return Refuse("another tab of the game has held the list's lock for 3 seconds",
                  "the old list is kept");
  const HiScoreFileRead current = ReadStored();
  if (current.status == HiScoreFileRead::Status::Unreadable)
    return Refuse(current.reason, "the stored list is left alone");
  const std::string text = compose(current);
  if (br_page_score_write(text.data(), static_cast<int>(text.size())) == 0)
    return Refuse(StorageError(), "the old list is kept");
  return true;
}

namespace {

// Whether the two images hold the same pixels. In blocks without an early
// exit inside, so that the compiler turns each block into vector code: the
// title makes this comparison forty times a second.
bool SamePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return false;
  constexpr size_t kBlock = 64;
  const size_t n = a.size();
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    uint32_t diff = 0;
    for (size_t k = 0; k < kBlock; ++k) diff |= a[i + k] ^ b[i + k];
    if (diff != 0) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// The title redraws its unchanged screen every frame; handing the browser
// the same pixels again would only cost it a repaint.
void WebPlatform::Show(const Image& image, bool presented) {
  const bool changed = !SamePixels(image.pixels, on_canvas_);
  if (changed) on_canvas_ = image.pixels;
  br_page_show(image.pixels.data(), presented ? 1 : 0, changed ? 1 : 0);
}

void PageMidiOutput::Open() {}
void PageMidiOutput::ShortMsg(uint32_t message) { br_page_midi(message); }

void PageMidiOutput::Reset() { br_page_midi_reset(); }

void PageMidiOutput::Close() { br_page_midi_close(); }

}  // namespace br
