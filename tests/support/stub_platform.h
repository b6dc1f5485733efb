// The answers a test does not care about: no time passes, no key is down, no
// window closes, random numbers are 0; `midi` collects what the game sends
// when a test's host carries it. The best list is the
// real file in the current directory, as the game keeps it. Test platforms
// derive from this and override what their test is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/platform.h"
#include "sound/midi_output.h"
#include "store/hiscore_file.h"

namespace br::test {

class CollectingMidi final : public MidiOutput {
 public:
  void Open() override { log.push_back("open"); }
  void ShortMsg(uint32_t m) override {
    messages.push_back(m);
    log.push_back("midi " + std::to_string(m));
  }
  void Reset() override { log.push_back("reset"); }
  void Close() override { log.push_back("close"); }

  std::vector<uint32_t> messages;
  std::vector<std::string> log;
};

class StubPlatform : public Platform {
 public:
  void AttachImage(const Image&) override {}
  uint32_t TickCount() override { return 0; }
  bool PumpEvents(int32_t) override { return false; }
  bool KeyDown(Key) override { return false; }
  double Random() override { return 0; }
  void Reseed() override {}
  HiScoreFileRead ReadHiScoreFile() override { return ReadHiScoreFileAt(kHiScoreFileName); }
  bool SaveHiScoreFile(const HiScoreComposer& compose) override {
    return SaveHiScoreFileAt(kHiScoreFileName, compose);
  }

  CollectingMidi midi;
};

}  // namespace br::test
