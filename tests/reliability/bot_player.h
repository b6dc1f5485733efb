// A player that watches the game's state and answers each note in the frame
// nearest to its tick, as a perfect human would; or mashes Space. It stands in
// for the platform (clock, keys, random numbers, close) and reads the game's
// trace to know which screen it is on. The game's MIDI goes wherever the
// host's output sends it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "game/trace.h"
#include "support/stub_platform.h"

namespace br::reliability {

class BotPlayer final : public test::StubPlatform, public Trace {
 public:
  enum class Style { Answer, Mash, Idle };

  // mode: the one the bot picks on the title screen.
  BotPlayer(GameState& g, uint8_t mode) : g_(g), mode_(mode) {}

  // How to play the frame now; asked once per frame of the play loop.
  std::function<Style()> style = [] { return Style::Answer; };
  // The numbers MakeBar draws: its draw count so far is given.
  std::function<double(uint64_t)> random = [](uint64_t) { return 0.75; };
  // Every trace line, after the bot has seen it.
  std::function<void(std::string_view)> on_line = [](std::string_view) {};

  uint32_t TickCount() override { return static_cast<uint32_t>(elapsed_); }
  bool PumpEvents(int32_t ms_left) override {
    ++elapsed_;
    if (ms_left >= 0 && scene_ == Scene::Title) title_waited_ = true;
    space_reads_in_frame_ = 0;
    return scene_ == Scene::Done;
  }
  bool KeyDown(Key key) override;
  double Random() override { return random(draws_++); }

  void Line(std::string_view line) override;

  uint64_t Elapsed() const { return elapsed_; }

 private:
  enum class Scene { Title, Game, GameOver, Done };

  bool AnswerNow() const;

  GameState& g_;
  const uint8_t mode_;
  Scene scene_ = Scene::Title;
  bool title_waited_ = false;
  int space_reads_in_frame_ = 0;
  int prompt_reads_ = 0;
  uint64_t elapsed_ = 0;
  uint64_t draws_ = 0;
};

inline bool BotPlayer::KeyDown(Key key) {
  switch (scene_) {
    case Scene::Title:
      // Nothing before the first menu frame: the title first waits for Space
      // up. Then the cursor key of the mode (held, F moves up from the first
      // mode to the input mode, J down to recall hard) and Space.
      if (!title_waited_) return false;
      if (key == Key::F) return mode_ == 2;
      if (key == Key::J) return mode_ == 1;
      return true;
    case Scene::Game:
      // Space only, and only at the first of the frame's two reads, so that
      // the second sees it up and the next frame's press counts anew.
      if (key != Key::Space || space_reads_in_frame_++ != 0) return false;
      switch (style()) {
        case Style::Answer: return AnswerNow();
        case Style::Mash: return true;
        case Style::Idle: return false;
      }
      return false;
    case Scene::GameOver:
      // Down for the prompt's two waits, then up.
      return key == Key::Space && prompt_reads_++ < 2;
    case Scene::Done:
      return false;
  }
  return false;
}

// Pressed in the one frame whose Clock lies nearest the waiting note's tick:
// within (-Speed/2, Speed/2] of it.
inline bool BotPlayer::AnswerNow() const {
  if (g_.Phase != 1) return false;
  const int32_t t = g_.StepTicks;
  const int32_t n = static_cast<int32_t>(std::nearbyint(g_.Clock + t / 2.0)) / t;
  if (n < 0 || n >= g_.PatternTicks / t || g_.NoteState[n] != 1) return false;
  // In the input mode the bar ends before the clock reaches step 4, which
  // then comes back as step 0 exactly at its tick.
  if (g_.IsInputMode && n >= 4) return false;
  const int32_t d = g_.Clock - n * t;
  return 2 * d > -g_.Speed && 2 * d <= g_.Speed;
}

inline void BotPlayer::Line(std::string_view line) {
  if (line.starts_with("start ")) {
    scene_ = Scene::Game;
  } else if (line.starts_with("gameover ")) {
    scene_ = Scene::GameOver;
  } else if (line == "save") {
    scene_ = Scene::Done;  // closes at the next pump, in the title
  }
  on_line(line);
}

}  // namespace br::reliability
