// Record, then replay: over many random sessions, a journal written by the
// recording platform gives the journal platform back every answer, in order,
// and then its end. The sessions are made of busy waits (a pair of answers
// asked over and over, sometimes cut after half a pair) between single
// answers of every kind, so the recorder's repeat compression is taken
// through all its paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "app/record/journal.h"
#include "app/replay/journal_platform.h"
#include "app/record/recording_platform.h"
#include "support/stub_platform.h"

namespace br {
namespace {

enum class Ask : uint8_t { Tick, Pump, Key, Random, Read, Save };

// One question of the game with the answer the session gives it.
struct Answer {
  Ask ask = Ask::Tick;
  Key key = Key::Space;
  uint32_t tick = 0;
  bool flag = false;
  double random = 0;
  HiScoreFileRead file{};  // what a read or a save finds
};

// A session's platform: it answers each question from the list, in order.
class SessionAnswers final : public test::StubPlatform {
 public:
  explicit SessionAnswers(std::vector<Answer> answers) : answers_(answers.begin(), answers.end()) {}

  uint32_t TickCount() override { return Next(Ask::Tick).tick; }
  bool PumpEvents(int32_t) override { return Next(Ask::Pump).flag; }
  bool KeyDown(Key key) override {
    const Answer a = Next(Ask::Key);
    EXPECT_EQ(a.key, key);
    return a.flag;
  }
  double Random() override { return Next(Ask::Random).random; }
  HiScoreFileRead ReadHiScoreFile() override { return Next(Ask::Read).file; }
  bool SaveHiScoreFile(const HiScoreComposer& compose) override {
    const Answer a = Next(Ask::Save);
    compose(a.file);
    return a.flag;
  }

 private:
  Answer Next(Ask ask) {
    EXPECT_FALSE(answers_.empty());
    if (answers_.empty()) return {};
    Answer a = answers_.front();
    answers_.pop_front();
    EXPECT_EQ(static_cast<int>(a.ask), static_cast<int>(ask));
    return a;
  }

  std::deque<Answer> answers_;
};

// Answers from small sets, so that runs of the same pair come up.
Answer RandomAnswer(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  Answer a;
  a.ask = static_cast<Ask>(pick(10) < 8 ? pick(4) : 4 + pick(2));
  a.key = static_cast<Key>(pick(kKeyCount));
  a.tick = pick(8) == 0 ? 4294967295u : static_cast<uint32_t>(pick(3));
  a.flag = pick(4) == 0;
  a.random = pick(2) == 0 ? 0.25 * pick(4) : std::uniform_real_distribution<double>(0, 1)(rng);
  static const HiScoreFileRead files[] = {
      {HiScoreFileRead::Status::Missing, "", ""},
      {HiScoreFileRead::Status::Read, std::string("0,1\r\n\0\xff", 7), ""},
      {HiScoreFileRead::Status::Unreadable, "", "hiscore.sav: denied"},
  };
  a.file = files[pick(3)];
  return a;
}

std::vector<Answer> RandomSession(std::mt19937& rng) {
  std::vector<Answer> session;
  const int stretches = 1 + static_cast<int>(rng() % 12);
  for (int s = 0; s < stretches; ++s) {
    if (rng() % 3 == 0) {
      session.push_back(RandomAnswer(rng));
      continue;
    }
    // A busy wait: a pair of answers (now and then the same one twice) over
    // and over; half the waits end after the first answer of a pair.
    const Answer first = RandomAnswer(rng);
    const Answer second = rng() % 5 == 0 ? first : RandomAnswer(rng);
    const int pairs = 1 + static_cast<int>(rng() % 9);
    for (int p = 0; p < pairs; ++p) {
      session.push_back(first);
      session.push_back(second);
    }
    if (rng() % 2 == 0) session.push_back(first);
  }
  return session;
}

// Asks the platform every question of the session, and checks its answers.
void AskAll(Platform& p, const std::vector<Answer>& session, const std::string& where) {
  for (size_t i = 0; i < session.size(); ++i) {
    const Answer& a = session[i];
    const std::string at = where + ", answer " + std::to_string(i);
    switch (a.ask) {
      case Ask::Tick:
        ASSERT_EQ(p.TickCount(), a.tick) << at;
        break;
      case Ask::Pump:
        ASSERT_EQ(p.PumpEvents(0), a.flag) << at;
        break;
      case Ask::Key:
        ASSERT_EQ(p.KeyDown(a.key), a.flag) << at;
        break;
      case Ask::Random:
        ASSERT_EQ(p.Random(), a.random) << at;
        break;
      case Ask::Read: {
        const HiScoreFileRead read = p.ReadHiScoreFile();
        ASSERT_EQ(read.status, a.file.status) << at;
        ASSERT_EQ(read.bytes, a.file.bytes) << at;
        ASSERT_EQ(read.reason, a.file.reason) << at;
        break;
      }
      case Ask::Save: {
        HiScoreFileRead handed;
        const bool saved = p.SaveHiScoreFile([&](const HiScoreFileRead& current) {
          handed = current;
          return std::string("new");
        });
        ASSERT_EQ(saved, a.flag) << at;
        ASSERT_EQ(handed.status, a.file.status) << at;
        ASSERT_EQ(handed.bytes, a.file.bytes) << at;
        break;
      }
    }
  }
}

TEST(RecordingPlatform, RandomSessionsReplayFromTheirJournalsAnswerForAnswer) {
  int repeats = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<Answer> session = RandomSession(rng);
    const std::string where = "seed " + std::to_string(seed);

    SessionAnswers inner(session);
    StringTrace journal;
    RecordingPlatform recorder(inner, &journal);
    AskAll(recorder, session, where + " (recording)");
    recorder.End();
    ASSERT_FALSE(HasFatalFailure());

    JournalLines check(journal.Text());
    JournalSummary summary;
    std::string error;
    ASSERT_TRUE(CheckJournal(check, "j", summary, error)) << where << ": " << error;
    JournalLines lines(journal.Text());
    JournalPlatform replay(lines, "j", summary);
    try {
      AskAll(replay, session, where + " (replay)");
      replay.Finish();
    } catch (const JournalStop& stop) {
      FAIL() << where << ": " << stop.message << "\n" << journal.Text();
    }
    ASSERT_FALSE(HasFatalFailure()) << journal.Text();
    for (size_t at = journal.Text().find("\nrepeat "); at != std::string::npos;
         at = journal.Text().find("\nrepeat ", at + 1))
      ++repeats;
  }
  // The sessions did take the compression's way, many times over.
  EXPECT_GT(repeats, 400);
}

}  // namespace
}  // namespace br
