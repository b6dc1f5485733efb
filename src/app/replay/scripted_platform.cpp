#include "app/replay/scripted_platform.h"

#include <algorithm>
#include <utility>

namespace br {

ScriptedPlatform::ScriptedPlatform(const Script& script, std::string score_path)
    : tick_(script.tick),
      close_ms_(script.close_ms),
      randoms_(script.randoms),
      score_path_(std::move(score_path)) {
  for (const KeyChange& c : script.keys) keys_[static_cast<size_t>(c.key)].changes.push_back(c);
  // Stable: of two changes at the same ms the later line wins.
  for (KeyTrack& t : keys_)
    std::stable_sort(t.changes.begin(), t.changes.end(),
                     [](const KeyChange& a, const KeyChange& b) { return a.ms < b.ms; });
}

void ScriptedPlatform::WriteFramesTo(std::string dir, FrameWriter writer) {
  frames_.WriteTo(std::move(dir), std::move(writer));
}

uint32_t ScriptedPlatform::TickCount() {
  return static_cast<uint32_t>(tick_ + elapsed_);
}

bool ScriptedPlatform::PumpEvents(int32_t) {
  frames_.Pump();
  ++elapsed_;
  return elapsed_ >= close_ms_;
}

bool ScriptedPlatform::KeyDown(Key key) {
  // Reading the changes up to now covers exactly (previous read, now], so a
  // tap that went down and up between two reads is still seen once.
  KeyTrack& t = keys_[static_cast<size_t>(key)];
  bool went_down = false;
  while (t.next < t.changes.size() && t.changes[t.next].ms <= elapsed_) {
    t.down = t.changes[t.next].down;
    went_down = went_down || t.down;
    ++t.next;
  }
  return t.down || went_down;
}


double ScriptedPlatform::Random() {
  if (next_random_ < randoms_.size()) return randoms_[next_random_++];
  return generator_.Next();
}

void ScriptedPlatform::Reseed() { generator_.Seed(TickCount()); }

}  // namespace br
