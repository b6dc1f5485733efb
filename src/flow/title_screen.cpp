#include "flow/title_screen.h"

#include <cstdio>

#include "base/line_text.h"
#include "flow/shell.h"
#include "flow/start_game.h"
#include "game/trace_events.h"
#include "render/canvas.h"
#include "render/title_frame.h"
#include "store/hiscore_text.h"

namespace br {

Task<> TitleScreen(GameState& g, HiScoreTable& hi, Host& host) {
  uint8_t ModeIndex = 0;
  uint8_t RepeatCount = 0;

  host.canvas.DrawBackgroundStrip();
  // A Space still held from the game-over prompt must not start a game.
  co_await WaitForSpace(host, SpaceState::Up);
  co_await WaitForSpace(host, SpaceState::Up);
  // After a failed save the file holds an older list than the table.
  if (!hi.HiScoreFileStale) {
    hi.HiScoreFileSeen = host.platform.ReadHiScoreFile();
    const HiScoreFileRead& file = hi.HiScoreFileSeen;
    if (file.status == HiScoreFileRead::Status::Read) LoadHiScoresFromBytes(hi, file.bytes);
    if (file.status != HiScoreFileRead::Status::Missing) TraceLoad(host);
    if (file.status == HiScoreFileRead::Status::Unreadable)
      std::fprintf(stderr,
                   "beatrecall: cannot read the best list %s; the file is left alone, and the "
                   "game goes on with the list it holds\n",
                   LineText(file.reason).c_str());
  }

  FramePacer frames;
  for (;;) {
    co_await frames.WaitFrame(host);
    if (RepeatCount != 0) RepeatCount = static_cast<uint8_t>((RepeatCount + 1) % 7);
    // Every read is made: a read uses up a tap.
    if (KeyDown(host, Key::F) && RepeatCount == 0) {
      ModeIndex = static_cast<uint8_t>((ModeIndex + 2) % 3);
      RepeatCount = 1;
    }
    if (KeyDown(host, Key::J) && RepeatCount == 0) {
      ModeIndex = static_cast<uint8_t>((ModeIndex + 1) % 3);
      RepeatCount = 1;
    }
    const bool f_down = KeyDown(host, Key::F);
    const bool j_down = KeyDown(host, Key::J);
    if (!f_down && !j_down) RepeatCount = 0;

    DrawTitleFrame(host.canvas, hi, ModeIndex);
    host.canvas.Present();
    if (KeyDown(host, Key::Space)) break;
  }
  co_await StartGame(g, hi, host, ModeIndex);
}

}  // namespace br
