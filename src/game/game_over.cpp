#include "game/game_over.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/shell.h"
#include "game/trace_events.h"
#include "render/canvas.h"
#include "render/palette.h"
#include "render/play_screen.h"
#include "sound/midi_catalogue.h"
#include "store/hiscore_text.h"

namespace br {
namespace {

struct PlaceText {
  const char* text;
  uint8_t highlight;
  uint8_t colour;
};

// "ニ" is the katakana letter U+30CB.
constexpr std::array<PlaceText, 3> kPlaceTexts = {{
    {"一位", kYellow, kLightRed},
    {"ニ位", kWhite, kLightRed},
    {"三位", kWhite, kRed},
}};

void AnimateGameOver(GameState& g, Host& host) {
  Canvas& c = host.canvas;
  const Colour back = Colour::FromRgb(kBackColour);
  // Not presented: it shows as a grey flash while the first wait pumps.
  c.FillBox(0, 0, 300, 148, back);
  FramePacer frames;
  for (uint8_t i = 0; i <= 25; ++i) {
    frames.WaitFrame(host, g);
    if (i % 10 == 0) {
      Send(*g.MidiOut, BeatClickOff);
      Send(*g.MidiOut, BeatClickOn(kPlainVelocity));
    }
    DrawPlayScreen(g, host, kPresentFrame);
    c.DrawText("GAME OVER", static_cast<int16_t>(320 - 10 * i), 70, kLightBlue, 24);
    // A grey band narrowing from both edges uncovers the sliding text.
    c.FillBox(0, static_cast<float>(60 + i), 300, static_cast<float>(110 - i), back);
    c.Present();
  }
  Send(*g.MidiOut, BarBellOff);
  Send(*g.MidiOut, BarBellOn);
  DrawPlayScreen(g, host, kPresentFrame);
  c.DrawText("GAME OVER", 70, 70, kLightBlue, 24);
  c.Present();
}

// After a save the table is the list as written, with any places that other
// games saved meanwhile.
void SaveBestList(GameState& g, Host& host) {
  std::string written;
  bool gone = false;
  const bool saved = host.platform.SaveScoreFile([&](const ScoreFileRead& current) {
    gone = FileHasGone(g, current);
    written = ComposeHiScoreText(g, current);
    return written;
  });
  if (saved && gone)
    std::fputs("beatrecall: the best list file had gone since it was read; this game's list, with "
               "its places, is written in its place\n",
               stderr);
  g.HiScoreFileStale = !saved;
  if (saved) {
    LoadHiScoresFromBytes(g, written);
    g.HiScoreFileSeen = {ScoreFileRead::Status::Read, written, {}};
    g.UnsavedResults.clear();
  }
  TraceSave(host);
}

}  // namespace

void KeepUnsavedResult(GameState& g, const HiScoreResult& result) {
  std::vector<HiScoreResult>& kept = g.UnsavedResults;
  kept.push_back(result);
  auto same_mode = [&](const HiScoreResult& r) { return r.mode == result.mode; };
  if (std::count_if(kept.begin(), kept.end(), same_mode) <= 3) return;
  auto weakest = kept.end();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (same_mode(*it) && (weakest == kept.end() || it->score < weakest->score)) weakest = it;
  kept.erase(weakest);
}

bool FileHasGone(const GameState& g, const ScoreFileRead& current) {
  return current.status == ScoreFileRead::Status::Missing &&
         g.HiScoreFileSeen.status == ScoreFileRead::Status::Read;
}

std::string ComposeHiScoreText(const GameState& g, const ScoreFileRead& current) {
  const ScoreFileRead& seen = g.HiScoreFileSeen;
  // A list deleted meanwhile is not an empty list: the places the title
  // showed go back with this game's result.
  if ((current.status == seen.status && current.bytes == seen.bytes) || FileHasGone(g, current))
    return HiScoreText(g);
  GameState theirs;
  if (current.status == ScoreFileRead::Status::Read) LoadHiScoresFromBytes(theirs, current.bytes);
  for (const HiScoreResult& r : g.UnsavedResults) RankScore(theirs, r.mode, r.score, r.level);
  return HiScoreText(theirs);
}

int RankScore(GameState& g, uint8_t mode, int32_t score, int32_t level) {
  int32_t* scores = g.HiScore[mode];
  int32_t* levels = g.HiLevel[mode];
  for (int rank = 0; rank < 3; ++rank) {
    if (score < scores[rank]) continue;
    // Those below move down one place; the third place falls off.
    for (int r = 2; r > rank; --r) {
      scores[r] = scores[r - 1];
      levels[r] = levels[r - 1];
    }
    scores[rank] = score;
    levels[rank] = level;
    return rank;
  }
  return -1;
}

void GameOverSequence(GameState& g, Host& host) {
  AnimateGameOver(g, host);

  const int32_t level = LevelOf(g);
  const int rank = RankScore(g, ModeIndexOf(g), g.Score, level);
  KeepUnsavedResult(g, {ModeIndexOf(g), g.Score, level});
  if (rank >= 0) {
    const PlaceText& place = kPlaceTexts[static_cast<size_t>(rank)];
    host.canvas.DrawText(place.text, 22, 62, place.highlight, 24);
    host.canvas.DrawText(place.text, 20, 60, place.colour, 24);
  }
  TraceGameOver(host, g.Score, level, rank);

  // The place and the prompt reach the window through the pumps of the waits.
  WaitMs(host, g, 500);
  host.canvas.DrawText("PRESS SPACE KEY", 80, 120, kBlack, 12);
  WaitForSpace(host, g, SpaceState::Down);
  WaitForSpace(host, g, SpaceState::Down);
  WaitForSpace(host, g, SpaceState::Up);

  SaveBestList(g, host);
}

}  // namespace br
