// The game's only way to reach the machine. Two implementations: the desktop
// one (SDL2 window and keys, embedded synthesizer) and the scripted one used
// by the tests and by beatrecall-replay.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace br {

struct Image;
class MidiOutput;

enum class Key : uint8_t { Space = 0, F = 1, J = 2 };
inline constexpr int kKeyCount = 3;

// What a read of the best list file found.
struct ScoreFileRead {
  enum class Status : uint8_t {
    Missing,     // no ordinary file of that name
    Read,        // bytes holds the file's first bytes
    Unreadable,  // the file is there but could not be read; reason says why
  };
  Status status = Status::Missing;
  std::string bytes;
  std::string reason;
};

// Makes the text a save writes from the file as the save found it.
using ScoreComposer = std::function<std::string(const ScoreFileRead& current)>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Called once by start-up, before anything is drawn: the image the window
  // shows whenever it repaints, and whenever it changed since it was last shown.
  virtual void AttachImage(const Image& image) = 0;

  // Milliseconds since some origin, wrapping at 2^32. Called by WaitMs before
  // and between pumps.
  virtual uint32_t TickCount() = 0;

  // Handles every waiting window event and shows the image if it changed.
  // Returns true once the window has been asked to close. Called by the
  // shell's PumpEvents: inside WaitMs with the ms still to wait (ms_left >= 0),
  // and between the key reads of the Space waits with ms_left = -1.
  virtual bool PumpEvents(int32_t ms_left) = 0;

  // True when the key is down now, or went down since the previous KeyDown of
  // the same key, so a short tap is seen once. Called by the play loop, the
  // title screen and the game-over sequence.
  virtual bool KeyDown(Key key) = 0;

  // Shows the image in the window and returns at once: the attached image at
  // the next pump, which every caller reaches straight away in the frame's
  // wait, any other image now. Called by Canvas::Present.
  virtual void Present(const Image& image) = 0;

  // The MIDI output; start-up opens it, shut-down resets and closes it.
  virtual MidiOutput& Midi() = 0;

  // The next uniform number in [0, 1). Called by MakeBar.
  virtual double Random() = 0;

  // Reseeds the generator from the platform's clock. Called by every full
  // stage advance.
  virtual void Reseed() = 0;

  // The best list file as it is now. Called by the title screen before its
  // menu.
  virtual ScoreFileRead ReadScoreFile() = 0;

  // Replaces the best list file with the text `compose` makes from the file
  // as it is now; false, with one line on stderr, when the file was left as it
  // was. Called by the game-over sequence after its prompt.
  virtual bool SaveScoreFile(const ScoreComposer& compose) = 0;
};

}  // namespace br
