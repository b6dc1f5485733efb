// The game's only way to reach the machine, beside the MIDI output that the
// host carries. Implemented by the desktop (SDL2), the page, the scripted one
// of the tests and beatrecall-replay, and the journal's.
#pragma once

#include <cstdint>

#include "store/hiscore_table.h"

namespace br {

struct Image;

enum class Key : uint8_t { Space = 0, F = 1, J = 2 };
inline constexpr int kKeyCount = 3;

class Platform {
 public:
  virtual ~Platform() = default;

  // Called once by start-up, before anything is drawn: the image the window
  // shows whenever it repaints, and at every pump where it changed since it
  // was last shown (AttachedImage). Canvas::Present only marks it.
  virtual void AttachImage(const Image& image) = 0;

  // Milliseconds since some origin, wrapping at 2^32. Called by WaitMs before
  // and between pumps.
  virtual uint32_t TickCount() = 0;

  // Handles every waiting window event and shows the image if it changed.
  // Returns true once the window has been asked to close. Called by the
  // host's loop for each wait of the screens: inside WaitMs with the ms still
  // to wait (ms_left >= 0), between the key reads of the Space waits with
  // ms_left = -1. May rest until then (the desktop), or leave the rest to
  // the host (the page, which hands the browser its turn).
  virtual bool PumpEvents(int32_t ms_left) = 0;

  // True when the key is down now, or went down since the previous KeyDown of
  // the same key, so a short tap is seen once. Called by the play loop, the
  // title screen and the game-over sequence.
  virtual bool KeyDown(Key key) = 0;

  // The next uniform number in [0, 1). Called by MakeBar.
  virtual double Random() = 0;

  // Reseeds the generator from the platform's clock. Called by every full
  // stage advance.
  virtual void Reseed() = 0;

  // The best list file as it is now. Called by the title screen before its
  // menu.
  virtual HiScoreFileRead ReadHiScoreFile() = 0;

  // Replaces the best list file with the text `compose` makes from the file
  // as it is now; false, with one line on stderr, when the file was left as it
  // was. Called by the game-over sequence after its prompt.
  virtual bool SaveHiScoreFile(const HiScoreComposer& compose) = 0;

  // Asks for the lock that the next SaveHiScoreFile holds; true when it is
  // held now. The page's is shared by its tabs and granted later: the host
  // then waits for it before the save. Elsewhere the save locks by itself.
  // Called by the game-over sequence before its save.
  virtual bool TakeHiScoreLock() { return true; }
};

}  // namespace br
