#include "flow/game_over.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "flow/shell.h"
#include "game/judge.h"
#include "game/trace_events.h"
#include "render/canvas.h"
#include "render/palette.h"
#include "render/play_screen.h"
#include "render/screen_texts.h"
#include "sound/midi_catalogue.h"
#include "store/hiscore_save.h"
#include "store/hiscore_text.h"

namespace br {
namespace {

struct PlaceText {
  SizedText text;
  uint8_t highlight;
  uint8_t colour;
};

constexpr std::array<PlaceText, 3> kPlaceTexts = {{
    {texts::kPlaces[0], kYellow, kLightRed},
    {texts::kPlaces[1], kWhite, kLightRed},
    {texts::kPlaces[2], kWhite, kRed},
}};

Task<> AnimateGameOver(GameState& g, Host& host) {
  Canvas& c = host.canvas;
  const Colour back = Colour::FromRgb(kBackColour);
  // Not presented: it shows as a grey flash while the first wait pumps.
  c.FillBox(0, 0, 300, 148, back);
  FramePacer frames;
  for (uint8_t i = 0; i <= 25; ++i) {
    co_await frames.WaitFrame(host);
    if (i % 10 == 0) {
      Send(host.midi, BeatClickOff);
      Send(host.midi, BeatClickOn(kPlainVelocity));
    }
    DrawPlayScreen(g, c, kPresentFrame);
    AgeSlots(g);
    c.DrawText(texts::kGameOver.text, static_cast<int16_t>(320 - 10 * i), 70, kLightBlue,
               texts::kGameOver.size);
    // A grey band narrowing from both edges uncovers the sliding text.
    c.FillBox(0, static_cast<float>(60 + i), 300, static_cast<float>(110 - i), back);
    c.Present();
  }
  Send(host.midi, BarBellOff);
  Send(host.midi, BarBellOn);
  DrawPlayScreen(g, c, kPresentFrame);
  AgeSlots(g);
  c.DrawText(texts::kGameOver.text, 70, 70, kLightBlue, texts::kGameOver.size);
  c.Present();
}

// After a save the table is the list as written, with any places that other
// games saved meanwhile. The page's lock is granted later: the screen waits.
Task<> SaveHiScoreTable(HiScoreTable& hi, Host& host) {
  if (!host.platform.TakeHiScoreLock()) co_await Suspend{Suspension::Kind::HiScoreLock};
  std::string written;
  bool gone = false, no_list = false;
  const bool saved = host.platform.SaveHiScoreFile([&](const HiScoreFileRead& current) {
    gone = HiScoreFileHasGone(hi, current);
    no_list = HiScoreFileHoldsNoList(hi, current);
    written = ComposeHiScoreText(hi, current);
    return written;
  });
  if (saved && gone)
    std::fputs("beatrecall: the best list file had gone since it was read; this game's list, with "
               "its places, is written in its place\n",
               stderr);
  if (saved && no_list)
    std::fprintf(stderr,
                 "beatrecall: the best list file held no best list at the save (none of its %zu "
                 "fields could be read); this game's list, with its places, replaced it\n",
                 kHiScoreFieldCount);
  NoteHiScoreSave(hi, saved, written);
  TraceSave(host);
}

}  // namespace

Task<> GameOverSequence(GameState& g, HiScoreTable& hi, Host& host) {
  co_await AnimateGameOver(g, host);

  const int32_t level = LevelOf(g);
  const int rank = RankScore(hi, ModeIndexOf(g), g.Score, level);
  KeepUnsavedResult(hi, {ModeIndexOf(g), g.Score, level});
  if (rank >= 0) {
    const PlaceText& place = kPlaceTexts[static_cast<size_t>(rank)];
    host.canvas.DrawText(place.text.text, 22, 62, place.highlight, place.text.size);
    host.canvas.DrawText(place.text.text, 20, 60, place.colour, place.text.size);
  }
  TraceGameOver(host, g.Score, level, rank);

  // The place and the prompt reach the window through the pumps of the waits.
  co_await WaitMs(host, 500);
  host.canvas.DrawText(texts::kPressSpace.text, 80, 120, kBlack, texts::kPressSpace.size);
  co_await WaitForSpace(host, SpaceState::Down);
  co_await WaitForSpace(host, SpaceState::Down);
  co_await WaitForSpace(host, SpaceState::Up);

  co_await SaveHiScoreTable(hi, host);
}

}  // namespace br
