// Games far longer than anyone plays: an input-mode game past stage 255 with
// a combo past 255, and a recall play phase of key mashing that drives Life
// below -32768. Both must end with the right game-over and best-list entry.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/record/recording_midi_output.h"
#include "bot_player.h"
#include "flow/program.h"
#include "render/cairo/cairo_canvas.h"
#include "store/hiscore_file.h"
#include "store/hiscore_table.h"
#include "support/temp_dir.h"

namespace br::reliability {
using test::TempDir;
using test::InDirectory;
namespace {

// The number after "key=" in a trace line.
int64_t Field(std::string_view line, std::string_view key) {
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return INT64_MIN;
  int64_t v = 0;
  std::from_chars(line.data() + at + key.size(), line.data() + line.size(), v);
  return v;
}

// The n-th space-separated word, counted from 0.
std::string_view Word(std::string_view line, int n) {
  for (; n > 0; --n) line.remove_prefix(std::min(line.size(), line.find(' ') + 1));
  return line.substr(0, line.find(' '));
}

int64_t Number(std::string_view word) {
  int64_t v = 0;
  std::from_chars(word.data(), word.data() + word.size(), v);
  return v;
}

// What the trace of one game showed, with the score worked out afresh from
// its judgements.
struct Played {
  int64_t last_stage = 0;
  int stage_steps_wrong = 0;  // advances that did not count up by one
  int64_t max_combo = 0;
  int combo_mismatches = 0;  // frames whose combo differs from the run of hits
  int64_t min_life = INT64_MAX;
  int frames_at_life_floor = 0;
  int64_t expected_score = 0;
  int64_t hits_in_a_row = 0;
  int misses = 0;
  std::string gameover;
  std::string last[3];
  HiScoreTable saved;  // the best list read back from the file
};

double ComboFactorOf(int64_t combo) {
  return (static_cast<double>(std::min<int64_t>(combo, 10)) * 0.05 + 1) +
         static_cast<double>(std::max<int64_t>(combo - 10, 0)) * 0.01;
}

// Plays one game from a fresh start without a score file, then closes.
Played Play(uint8_t mode, const std::function<BotPlayer::Style(const GameState&)>& style,
            const std::function<double(const GameState&, uint64_t)>& random) {
  TempDir dir;
  InDirectory in_dir(dir.Path());
  GameState g;
  Played p;
  BotPlayer bot(g, mode);
  RecordingMidiOutput midi(bot);
  bot.style = [&] { return style(g); };
  bot.random = [&](uint64_t i) { return random(g, i); };
  bot.on_line = [&](std::string_view line) {
    if (line.starts_with("stage ")) {
      const int64_t s = Number(Word(line, 1));
      // The recall modes trace the turn to the play phase as the same stage.
      const bool same = s == p.last_stage && g.IsInputMode == 0 && g.Phase == 1;
      if (s != p.last_stage + 1 && !same) ++p.stage_steps_wrong;
      p.last_stage = s;
    } else if (line.starts_with("judge ")) {
      const std::string_view outcome = Word(line, 3);
      const int64_t n = Number(Word(line, 1));
      const int64_t c = g.BarNoteCount[n / 4];
      if (outcome == "perfect" || outcome == "great") {
        const int64_t base = (outcome == "perfect" ? 4800 : 3600) / c;
        p.expected_score = static_cast<int64_t>(
            std::nearbyint(ComboFactorOf(p.hits_in_a_row) * static_cast<double>(base) +
                           static_cast<double>(p.expected_score)));
        ++p.hits_in_a_row;
      } else {
        if (outcome == "good") p.expected_score += 2400 / c;
        if (outcome == "bad") p.expected_score += 1200 / c;
        if (outcome == "miss") ++p.misses;
        p.hits_in_a_row = 0;
      }
    } else if (line.starts_with("passed ")) {
      p.hits_in_a_row = 0;
    } else if (line.starts_with("frame ")) {
      const int64_t combo = Field(line, "combo=");
      const int64_t life = Field(line, "life=");
      p.max_combo = std::max(p.max_combo, combo);
      if (combo != p.hits_in_a_row) ++p.combo_mismatches;
      p.min_life = std::min(p.min_life, life);
      if (life == INT16_MIN) ++p.frames_at_life_floor;
    } else if (line.starts_with("gameover ")) {
      p.gameover = line;
    }
    p.last[0] = p.last[1];
    p.last[1] = p.last[2];
    p.last[2] = line;
  };
  CairoCanvas canvas;
  Host host{bot, canvas, midi, &bot};
  HiScoreTable hi;
  EXPECT_EQ(RunProgram(host, g, hi), 0);
  LoadHiScores(p.saved);
  return p;
}

void ExpectOnlyEntry(const HiScoreTable& saved, int mode, int64_t score, int64_t level) {
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r) {
      const bool ours = m == mode && r == 0;
      EXPECT_EQ(saved.HiScore[m][r], ours ? score : 0) << "score [" << m << "][" << r << "]";
      EXPECT_EQ(saved.HiLevel[m][r], ours ? level : 0) << "level [" << m << "][" << r << "]";
    }
}

void ExpectNormalEnd(const Played& p) {
  EXPECT_EQ(p.last[0], "reset");
  EXPECT_EQ(p.last[1], "close");
  EXPECT_EQ(p.last[2], "exit");
}

TEST(LongGame, InputModePastStage255WithACombo) {
  constexpr uint32_t kStopAnswering = 300;
  // Four notes a bar while a Great is free (the bars made before stage 45 are
  // all played by stage 50); then one note on each bar's first step, which a
  // good player hits exactly. Full bars all the way would end even a perfect
  // game near stage 140: past stage 50 the steps that Clock cannot meet
  // exactly cost a Great each, and this mode never refills the gauge.
  const Played p = Play(
      2,
      [](const GameState& g) {
        return g.Stage < kStopAnswering ? BotPlayer::Style::Answer : BotPlayer::Style::Idle;
      },
      [](const GameState& g, uint64_t draw) { return g.Stage < 45 || draw % 4 == 0 ? 0.75 : 0.25; });

  EXPECT_EQ(p.stage_steps_wrong, 0);
  EXPECT_GT(p.last_stage, 255);
  EXPECT_GT(p.max_combo, 255);
  EXPECT_EQ(p.combo_mismatches, 0);
  // Once the bot stops, passed notes empty the gauge within a few bars.
  EXPECT_LT(p.last_stage, kStopAnswering + 10);
  EXPECT_EQ(p.misses, 0);

  const int64_t level = p.last_stage / 5 + 1;
  EXPECT_EQ(p.gameover, "gameover " + std::to_string(p.expected_score) + " " +
                            std::to_string(level) + " 0");
  ExpectOnlyEntry(p.saved, 2, p.expected_score, level);
  ExpectNormalEnd(p);
  std::printf("input mode: stage %lld, best combo %lld, %s\n", static_cast<long long>(p.last_stage),
              static_cast<long long>(p.max_combo), p.gameover.c_str());
}

TEST(LongGame, RecallMashingDrivesLifePastTheInt16Floor) {
  constexpr uint32_t kMashStage = 6;
  // Recall hard, every bar full; five stages played well, then the sixth
  // play phase (25 steps) mashed: one press a frame, nearly all on notes
  // already answered, 160 each.
  const Played p = Play(
      1,
      [](const GameState& g) {
        return g.Stage < kMashStage ? BotPlayer::Style::Answer : BotPlayer::Style::Mash;
      },
      [](const GameState&, uint64_t) { return 0.75; });

  EXPECT_EQ(p.stage_steps_wrong, 0);
  // The game ends at the end of the mashed play phase, not before or after.
  EXPECT_EQ(p.last_stage, kMashStage);
  EXPECT_EQ(p.combo_mismatches, 0);
  EXPECT_GT(p.misses * 160 - 480, 32768 + 1000) << "not enough misses to pass the floor";
  EXPECT_EQ(p.min_life, INT16_MIN);
  EXPECT_GT(p.frames_at_life_floor, 10);

  EXPECT_EQ(p.gameover, "gameover " + std::to_string(p.expected_score) + " " +
                            std::to_string(kMashStage) + " 0");
  ExpectOnlyEntry(p.saved, 1, p.expected_score, kMashStage);
  ExpectNormalEnd(p);
  std::printf("recall mode: %d misses, lowest life %lld, %s\n", p.misses,
              static_cast<long long>(p.min_life), p.gameover.c_str());
}

}  // namespace
}  // namespace br::reliability
