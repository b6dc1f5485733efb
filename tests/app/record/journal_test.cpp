// The journal on its own: its lines, its reader, its checking pass, and the
// recording platform over a platform whose answers the test chooses.
#include "app/record/journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/replay/journal_platform.h"
#include "app/record/line_file.h"
#include "app/record/recording_platform.h"
#include "support/stub_platform.h"
#include "support/temp_dir.h"

namespace br {
namespace {

// Runs the checking pass over a text held in memory, under the name "j.txt", and returns its
// error, which is empty for a journal that is taken.
std::string Check(const std::string& text, JournalSummary* summary_out = nullptr) {
  JournalLines lines(text);
  JournalSummary summary;
  std::string error;
  const bool ok = CheckJournal(lines, "j.txt", summary, error);
  // The returned bool and the error text have to agree, so the tests below can compare the string
  // alone: an empty one means the journal passed.
  EXPECT_EQ(ok, error.empty()) << error;
  // Handed over whether or not the check passed, so a caller has to look at the returned error
  // before it relies on the fields.
  if (summary_out != nullptr) *summary_out = summary;
  return error;
}

// Like the builders after it, sets just the fields its kind needs and leaves the others at their
// defaults, which the round trip below compares as well.
JournalEntry Tick(uint32_t tick) {
  JournalEntry e;
  e.kind = JournalKind::Tick;
  e.tick = tick;
  return e;
}
// Serves pumps, saves and, through KeyRead, keys. An End entry is built here too, though its flag
// never reaches the line: it is written as a bare "end".
JournalEntry Flag(JournalKind kind, bool flag) {
  JournalEntry e;
  e.kind = kind;
  e.flag = flag;
  return e;
}
JournalEntry KeyRead(Key key, bool down) {
  JournalEntry e = Flag(JournalKind::Key, down);
  e.key = key;
  return e;
}
JournalEntry Random(double u) {
  JournalEntry e;
  e.kind = JournalKind::Random;
  e.random = u;
  return e;
}
// For the two kinds that carry a whole file: Read, what the game found when it asked for the best
// list, and Compose, what a save found just before writing.
JournalEntry File(JournalKind kind, const HiScoreFileRead& file) {
  JournalEntry e;
  e.kind = kind;
  e.file = file;
  return e;
}
JournalEntry Repeat(uint32_t count) {
  JournalEntry e;
  e.kind = JournalKind::Repeat;
  e.count = count;
  return e;
}

// Each row is worked in both directions: the entry is formatted and compared with the line, then
// the line is parsed and compared with the entry.
TEST(JournalLine, EveryKindWritesAndReadsBackTheSame) {
  // The length 7 is needed because the bytes hold a NUL: built from the literal alone, the string
  // would end before it. The seven bytes come out as 61 2c 62 0d 0a 00 ff, two hex digits each.
  HiScoreFileRead bytes{HiScoreFileRead::Status::Read, std::string("a,b\r\n\0\xff", 7), ""};
  HiScoreFileRead empty{HiScoreFileRead::Status::Read, "", ""};
  // A reason stays readable on its line: spaces and the colon are kept, while the percent sign,
  // the newline and the tab become %25, %0a and %09. Left raw, the newline would break the entry
  // into two lines.
  HiScoreFileRead unreadable{HiScoreFileRead::Status::Unreadable, "", "hiscore.sav: 100% gone\n\t"};
  HiScoreFileRead no_reason{HiScoreFileRead::Status::Unreadable, "", ""};
  struct Row {
    JournalEntry entry;
    const char* line;
  } rows[] = {
      {Tick(4294967295u), "tick 4294967295"},
      {Tick(0), "tick 0"},
      {Flag(JournalKind::Pump, true), "pump 1"},
      {KeyRead(Key::J, false), "key j 0"},
      {KeyRead(Key::Space, true), "key space 1"},
      {Random(0.1), "random 0.1"},
      {Random(0x1.fffffffffffffp-1), "random 0.9999999999999999"},
      {Random(0x1p-1074), "random 5e-324"},
      {File(JournalKind::Read, {}), "read missing"},
      {File(JournalKind::Read, bytes), "read bytes 612c620d0a00ff"},
      {File(JournalKind::Compose, empty), "compose bytes -"},
      {File(JournalKind::Read, unreadable), "read unreadable hiscore.sav: 100%25 gone%0a%09"},
      {File(JournalKind::Compose, no_reason), "compose unreadable"},
      {Flag(JournalKind::Save, false), "save 0"},
      {Repeat(7), "repeat 7"},
      {Flag(JournalKind::End, false), "end"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatJournalLine(row.entry), row.line);
    // A new entry for each row, so a field that the parser fails to set shows its default and not
    // the value of the row before.
    JournalEntry back;
    std::string why;
    ASSERT_TRUE(ParseJournalLine(row.line, back, why)) << row.line << ": " << why;
    // Formatting the parsed entry again covers kind, tick, flag, key and count, which have no
    // comparison of their own below.
    EXPECT_EQ(FormatJournalLine(back), row.line);
    EXPECT_EQ(back.random, row.entry.random) << row.line;  // exactly, not nearly
    EXPECT_EQ(back.file.bytes, row.entry.file.bytes) << row.line;
    EXPECT_EQ(back.file.reason, row.entry.file.reason) << row.line;
    EXPECT_EQ(back.file.status, row.entry.file.status) << row.line;
  }
}

TEST(CheckJournal, RejectsAMalformedLineNamingFileAndLine) {
  const std::string h = "beatrecall-journal 1\n";
  struct Case {
    // The whole journal as text. An empty error marks a row that must pass, as the two repeats of
    // exactly 1000 do.
    std::string text;
    const char* error;
  } cases[] = {
      {"", "j.txt: no complete first line: nothing to replay"},
      {"beatrecall-journal 1", "j.txt: no complete first line: nothing to replay"},
      {"beatrecall-journal 2\nend\n",
       "j.txt:1: journal format '2'; this build reads 'beatrecall-journal 1'"},
      {"tick 1\n", "j.txt:1: not a journal: the first line is not 'beatrecall-journal 1'"},
      {h + "tick 1\nwait 3\n",
       "j.txt:3: unknown line 'wait 3' (tick, pump, key, random, read, compose, save, repeat or "
       "end)"},
      {h + "tick\n", "j.txt:2: tick needs a value"},
      {h + "tick 4294967296\n",
       "j.txt:2: tick needs a whole number from 0 to 4294967295, got '4294967296'"},
      {h + "tick -1\n", "j.txt:2: tick needs a whole number from 0 to 4294967295, got '-1'"},
      {h + "tick 1 \n", "j.txt:2: tick needs a whole number from 0 to 4294967295, got '1 '"},
      {h + "tick  1\n", "j.txt:2: tick needs a whole number from 0 to 4294967295, got ' 1'"},
      {h + "pump 2\n", "j.txt:2: pump takes 0 or 1, got '2'"},
      {h + "key x 1\n", "j.txt:2: unknown key 'x' (space, f or j)"},
      {h + "key f\n", "j.txt:2: key needs 0 or 1 after its name"},
      {h + "key f 1 1\n", "j.txt:2: key takes 0 or 1, got '1 1'"},
      {h + "random 1\n", "j.txt:2: random needs a decimal number in [0, 1), got '1'"},
      {h + "random nan\n", "j.txt:2: random needs a decimal number in [0, 1), got 'nan'"},
      {h + "random 0x1p-2\n", "j.txt:2: random needs a decimal number in [0, 1), got '0x1p-2'"},
      {h + "random -0.5\n", "j.txt:2: random needs a decimal number in [0, 1), got '-0.5'"},
      {h + "read\n", "j.txt:2: read needs a value"},
      {h + "read there\n",
       "j.txt:2: the best list must be 'missing', 'bytes HEX' or 'unreadable REASON', got 'there'"},
      {h + "read bytes 4\n",
       "j.txt:2: file bytes need an even number of hex digits, or '-' for none"},
      {h + "compose bytes 4G\n", "j.txt:2: file bytes '4G' are not lower-case hex"},
      {h + "read bytes 4A\n", "j.txt:2: file bytes '4A' are not lower-case hex"},
      {h + "read unreadable 50%\n",
       "j.txt:2: '%' in a reason must start two lower-case hex digits"},
      {h + "read unreadable a\tb\n", "j.txt:2: control character in a reason (written as %XX)"},
      {h + "save yes\n", "j.txt:2: save takes 0 or 1, got 'yes'"},
      {h + "repeat 0\n", "j.txt:2: repeat needs a whole number from 1 to 1000, got '0'"},
      // The smallest journal past the bound; the bound itself is taken.
      {h + "tick 1\npump 0\nrepeat 1001\n",
       "j.txt:4: repeat needs a whole number from 1 to 1000, got '1001'"},
      {h + "tick 1\npump 0\nrepeat 1000\nrepeat 1000\nend\n", ""},
      {h + "tick 1\npump 0\nrepeat 4294967295\n",
       "j.txt:4: repeat needs a whole number from 1 to 1000, got '4294967295'"},
      {h + "tick 1\nrepeat 3\n", "j.txt:3: repeat needs two answers before it"},
      {h + "end\ntick 1\n", "j.txt:3: a line after the end line (line 2)"},
      {h + "end\ntick", "j.txt:3: a line after the end line (line 2)"},
      {h + "end \n", "j.txt:2: end takes nothing after it"},
      {h + "tick 1\n" + std::string(kJournalLineLimit + 1, 'x') + "\n",
       "j.txt:3: line longer than 1048576 bytes"},
      {h + std::string(kJournalLineLimit + 1, 'x'), "j.txt:2: line longer than 1048576 bytes"},
  };
  // Some rows hold a line of more than a mebibyte, so a failure prints just the first 80
  // characters of its text.
  for (const Case& c : cases) EXPECT_EQ(Check(c.text), c.error) << c.text.substr(0, 80);
}

TEST(CheckJournal, ACutJournalIsTakenUpToItsLastCompleteLine) {
  struct Case {
    std::string text;
    // Counted from 1 with the first line included, and without an incomplete tail: "tick 5"
    // followed by a cut "pu" gives 2.
    size_t last_line;
    // The two are separate: a journal cut exactly after a newline has neither an end line nor an
    // incomplete one, as in the third row.
    bool has_end, incomplete;
  } cases[] = {
      {"beatrecall-journal 1\ntick 5\npump 0\nend\n", 4, true, false},
      {"beatrecall-journal 1\r\ntick 5\r\nend", 2, false, true},  // even an end needs its newline
      {"beatrecall-journal 1\ntick 5\npump 0\n", 3, false, false},
      {"beatrecall-journal 1\ntick 5\npu", 2, false, true},
      {"beatrecall-journal 1\ntick 5\nkey x", 2, false, true},  // never checked: it was cut
      {"beatrecall-journal 1\n", 1, false, false},
  };
  for (const Case& c : cases) {
    JournalSummary s;
    // A cut is no error to the checking pass. It is reported through the summary alone, and the
    // journal platform decides later what to do about it.
    EXPECT_EQ(Check(c.text, &s), "") << c.text;
    EXPECT_EQ(s.last_line, c.last_line) << c.text;
    EXPECT_EQ(s.has_end, c.has_end) << c.text;
    EXPECT_EQ(s.incomplete, c.incomplete) << c.text;
  }
}

// Lines that straddle the reader's refills of a real file come out whole.
TEST(JournalLines, ReadsAFileInPiecesWithoutLosingALine) {
  test::TempDir dir;
  std::string text = "beatrecall-journal 1\n";
  std::vector<std::string> expected;
  // The numbers all differ and vary in length, so a lost, doubled or joined line shows at once.
  // The largest, 39999 * 7919 = 316752081, still fits an int.
  for (int i = 0; i < 40000; ++i) expected.push_back("tick " + std::to_string(i * 7919));
  expected.push_back("read bytes " + std::string(200000, 'a'));  // spans a refill
  expected.push_back("end");
  for (const std::string& line : expected) text += line + "\n";
  const std::string path = dir.File("j.txt");
  // Binary mode here and for the read below keeps the bytes as they are on every platform, with no
  // translation of newlines.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);

  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  JournalLines lines(f);
  std::string_view line;
  // The first line is taken off by itself because it is not in the expected list.
  ASSERT_EQ(lines.Next(line), JournalLines::Got::Line);
  for (const std::string& want : expected) {
    ASSERT_EQ(lines.Next(line), JournalLines::Got::Line) << want.substr(0, 20);
    ASSERT_EQ(line, want);
  }
  EXPECT_EQ(lines.Next(line), JournalLines::Got::End);
  // 40000 ticks, the long read and the end make 40002 expected lines, and the first line makes
  // 40003. The call that found the end of the file must not add to the count.
  EXPECT_EQ(lines.Number(), expected.size() + 1);
  std::fclose(f);
}

// Answers chosen by the test, and a record of what the game passed on.
class ScriptedAnswers final : public test::StubPlatform {
 public:
  uint32_t TickCount() override { return Pop(ticks); }
  bool PumpEvents(int32_t) override { return Pop(pumps); }
  bool KeyDown(Key key) override {
    // Noted apart from the answer, since the queue of answers does not say which key each one
    // belongs to.
    keys_read.push_back(key);
    return Pop(keys);
  }
  double Random() override { return Pop(randoms); }
  HiScoreFileRead ReadHiScoreFile() override { return file; }
  bool SaveHiScoreFile(const HiScoreComposer& compose) override {
    // Runs the composer on the current file and keeps what it returns, but leaves the file itself
    // alone: a read after a save still gives "old".
    composed = compose(file);
    return true;
  }
  bool TakeHiScoreLock() override {
    ++lock_asks;
    return lock_free;
  }

  template <typename T>
  static T Pop(std::deque<T>& q) {
    // The test has to queue an answer for every question in advance, since front() on an empty
    // deque is undefined. There is one queue per kind, so the order between kinds comes from the
    // calls alone.
    T v = q.front();
    q.pop_front();
    return v;
  }

  std::deque<uint32_t> ticks;
  std::deque<bool> pumps, keys;
  std::deque<double> randoms;
  std::vector<Key> keys_read;
  HiScoreFileRead file{HiScoreFileRead::Status::Read, "old", ""};
  std::string composed;
  bool lock_free = true;
  int lock_asks = 0;
};

TEST(RecordingPlatform, PassesEveryAnswerOnAndJournalsItInOrder) {
  ScriptedAnswers inner;
  // The last tick is the largest 32-bit value, which shows that a tick is written unsigned.
  inner.ticks = {10, 11, 4294967295u};
  inner.pumps = {false, true};
  inner.keys = {true, false};
  inner.randoms = {0.3, 0.99};
  StringTrace journal;
  RecordingPlatform p(inner, &journal);

  EXPECT_EQ(p.TickCount(), 10u);
  EXPECT_FALSE(p.PumpEvents(25));
  EXPECT_TRUE(p.KeyDown(Key::F));
  EXPECT_FALSE(p.KeyDown(Key::J));
  EXPECT_EQ(p.Random(), 0.3);
  EXPECT_EQ(p.ReadHiScoreFile().bytes, "old");
  // Keeps what the composer was given, to show that the file travels from the inner platform
  // through the recorder to the game's own function.
  std::string handed;
  EXPECT_TRUE(p.SaveHiScoreFile([&](const HiScoreFileRead& current) {
    handed = current.bytes;
    return std::string("new");
  }));
  EXPECT_EQ(handed, "old");
  EXPECT_EQ(inner.composed, "new");
  // Ticks and random numbers are mixed again after the save, so the text below proves one order
  // across the kinds and not just within each.
  EXPECT_EQ(p.TickCount(), 11u);
  EXPECT_EQ(p.Random(), 0.99);
  EXPECT_EQ(p.TickCount(), 4294967295u);
  // The lock's answer is the page's, not an input of the game's: passed on,
  // never journalled.
  inner.lock_free = false;
  EXPECT_FALSE(p.TakeHiScoreLock());
  inner.lock_free = true;
  EXPECT_TRUE(p.TakeHiScoreLock());
  EXPECT_EQ(inner.lock_asks, 2);
  EXPECT_TRUE(p.PumpEvents(-1));
  p.End();

  EXPECT_EQ(inner.keys_read, (std::vector<Key>{Key::F, Key::J}));
  // The save leaves two lines: the file its composer was handed, with "old" as 6f6c64, and then
  // its result. The composed "new" is not written, nor are the waits 25 and -1 given to the pumps,
  // as they come from the game and are no answers to it.
  EXPECT_EQ(journal.Text(),
            "beatrecall-journal 1\n"
            "tick 10\npump 0\nkey f 1\nkey j 0\nrandom 0.3\n"
            "read bytes 6f6c64\ncompose bytes 6f6c64\nsave 1\n"
            "tick 11\nrandom 0.99\ntick 4294967295\npump 1\nend\n");
}

// A busy wait's pair of answers, a pump and a tick of 5, `pairs` times.
std::vector<std::string> LongRun(uint32_t pairs) {
  std::vector<std::string> answers;
  // Each pass adds both halves of a pair, so the result holds twice as many answers as pairs.
  for (uint32_t i = 0; i < pairs; ++i) answers.insert(answers.end(), {"p0", "t5"});
  return answers;
}

// A run of one pair of answers, the shape of a busy wait, is written as
// "repeat N", and the journal platform gives it back answer for answer.
TEST(RecordingPlatform, ARunOfOnePairIsWrittenOnceAndRepeated) {
  struct Case {
    std::vector<std::string> answers;  // "t5" a tick of 5, "p0" a pump, "k1" a key read
    // The first pair is written in full and N counts the further ones: three pairs of "p0", "t5"
    // give the two lines and "repeat 2". Half a pair left over is written out as a line of its
    // own. The 2003 pairs of the longest row come out as 1 + 1000 + 1000 + 2.
    const char* journal;
  } cases[] = {
      {{"p0", "t5", "p0", "t5", "p0", "t5", "p0", "t6"},
       "pump 0\ntick 5\nrepeat 2\npump 0\ntick 6\n"},
      {{"p0", "t5", "p0", "t5", "p0"}, "pump 0\ntick 5\nrepeat 1\npump 0\n"},
      {{"p0", "t5", "p0", "t6"}, "pump 0\ntick 5\npump 0\ntick 6\n"},
      {{"k0", "p0", "k0", "p0", "k0", "p0", "k1"}, "key space 0\npump 0\nrepeat 2\nkey space 1\n"},
      {{"p0", "p0", "p0", "p0", "p0"}, "pump 0\npump 0\nrepeat 1\npump 0\n"},
      {{"t1", "t1", "t2", "t2", "t2", "t2"}, "tick 1\ntick 1\ntick 2\ntick 2\nrepeat 1\n"},
      // After half a pair the last two answers are B, A: a later pair B, C
      // must not pass for a repeat of A, C.
      {{"p0", "t5", "p0", "t5", "p0", "t6", "t5", "t6"},
       "pump 0\ntick 5\nrepeat 1\npump 0\ntick 6\ntick 5\ntick 6\n"},
      // A run longer than one line may carry goes on in a repeat after a repeat.
      {LongRun(2 * kJournalRepeatLimit + 3),
       "pump 0\ntick 5\nrepeat 1000\nrepeat 1000\nrepeat 2\n"},
      {LongRun(kJournalRepeatLimit), "pump 0\ntick 5\nrepeat 999\n"},
      {LongRun(kJournalRepeatLimit + 1), "pump 0\ntick 5\nrepeat 1000\n"},
  };
  for (const Case& c : cases) {
    ScriptedAnswers inner;
    // Sorts the answers into the inner platform's queues by kind. The loop over the recorder then
    // asks in the row's order, so each call pops the answer meant for it.
    for (const std::string& a : c.answers) {
      if (a[0] == 't') inner.ticks.push_back(static_cast<uint32_t>(std::stoul(a.substr(1))));
      if (a[0] == 'p') inner.pumps.push_back(a[1] == '1');
      if (a[0] == 'k') inner.keys.push_back(a[1] == '1');
    }
    StringTrace journal;
    RecordingPlatform recorder(inner, &journal);
    for (const std::string& a : c.answers) {
      if (a[0] == 't') recorder.TickCount();
      if (a[0] == 'p') recorder.PumpEvents(0);
      // Space on every read, because a key's name is part of its answer: the same state read from
      // another key would be a different line.
      if (a[0] == 'k') recorder.KeyDown(Key::Space);
    }
    // Rows such as LongRun(1000) finish in the middle of a run, so its count must still get into
    // the journal ahead of the end line.
    recorder.End();
    const std::string body(c.journal);
    ASSERT_EQ(journal.Text(), "beatrecall-journal 1\n" + body + "end\n");

    // Played back, the same questions get the same answers, and then the end.
    JournalSummary summary;
    // The journal platform takes the summary of a completed check, so the check comes first. The
    // replay then reads from a second JournalLines, as the check has used up its own.
    ASSERT_EQ(Check(journal.Text(), &summary), "");
    JournalLines lines(journal.Text());
    JournalPlatform replay(lines, "j", summary);
    for (const std::string& a : c.answers) {
      if (a[0] == 't') {
        EXPECT_EQ(replay.TickCount(), std::stoul(a.substr(1))) << body;
      } else if (a[0] == 'p') {
        EXPECT_EQ(replay.PumpEvents(0), a[1] == '1') << body;
      } else {
        EXPECT_EQ(replay.KeyDown(Key::Space), a[1] == '1') << body;
      }
    }
    // Finish throws if the journal still holds an answer, so this shows that a repeat gives back
    // exactly as many pairs as were recorded, with none left over.
    EXPECT_NO_THROW(replay.Finish()) << body;
  }
}

TEST(RecordingPlatform, WithoutAJournalOnlyPassesOn) {
  ScriptedAnswers inner;
  inner.ticks = {3};
  RecordingPlatform p(inner, nullptr);
  EXPECT_EQ(p.TickCount(), 3u);
  // Ending has to work without a journal too, since the caller ends both kinds of recorder in the
  // same way.
  p.End();
}

// The journal platform stops the game with one line when it has no answer:
// status 3 past a cut, status 4 when the game asks for something else.
TEST(JournalPlatform, StopsWithOneLineWhenTheJournalCannotAnswer) {
  const std::string h = "beatrecall-journal 1\n";
  struct Case {
    std::string journal;
    int status;
    const char* message;
  } cases[] = {
      {h + "tick 5\n", kJournalCutShort,
       "j: no end line after line 2 (the session did not shut down); replayed to there"},
      {h + "tick 5\npump", kJournalCutShort,
       "j:3: incomplete last line (the session did not shut down); replayed to line 2"},
      {h + "tick 5\nkey f 0\n", kJournalOtherBuild,
       "j:3: the game asks for an event pump, the journal has 'key f 0' (a journal of another "
       "build?)"},
      {h + "tick 5\nend\n", kJournalOtherBuild,
       "j:3: the game asks for an event pump but the session ended here (a journal of another "
       "build?)"},
      {h + "tick 5\npump 0\nkey f 1\n", kJournalOtherBuild,
       "j:4: the game asks for a read of key j, the journal has 'key f 1' (a journal of another "
       "build?)"},
      {h + "tick 5\npump 0\nkey j 1\ntick 6\n", kJournalOtherBuild,
       "j:5: the program ended, the journal goes on with 'tick 6' (a journal of another build?)"},
  };
  for (const Case& c : cases) {
    JournalSummary summary;
    // Every row passes the checking pass: these journals are well formed or merely cut, and fail
    // only when the game's questions meet them.
    ASSERT_EQ(Check(c.journal, &summary), "");
    JournalLines lines(c.journal);
    JournalPlatform p(lines, "j", summary);
    try {
      // The same calls run for every row, and the journal decides which of them throws. With "tick
      // 5" alone the pump finds nothing; with "tick 5", "pump 0", "key j 1" and "tick 6" all three
      // questions are answered and Finish stops on the line left over.
      EXPECT_EQ(p.TickCount(), 5u);
      p.PumpEvents(0);
      p.KeyDown(Key::J);
      p.Finish();
      // Reached only when none of the calls threw. Without it, a row that replays to the end would
      // pass unnoticed.
      ADD_FAILURE() << "no stop for " << c.journal;
    } catch (const JournalStop& stop) {
      EXPECT_EQ(stop.status, c.status) << c.journal;
      EXPECT_EQ(stop.message, c.message) << c.journal;
    }
  }
}

// A save gets the file as the session's save found it, and its result.
TEST(JournalPlatform, ASaveComposesFromTheJournalAndWritesNothing) {
  // The read and the save find different files on purpose: the list was unreadable at first and
  // held "old" by the time of the save. The composer must get the second.
  const std::string journal =
      "beatrecall-journal 1\nread unreadable denied\ncompose bytes 6f6c64\nsave 0\nend\n";
  JournalSummary summary;
  ASSERT_EQ(Check(journal, &summary), "");
  JournalLines lines(journal);
  JournalPlatform p(lines, "j", summary);
  const HiScoreFileRead read = p.ReadHiScoreFile();
  EXPECT_EQ(read.status, HiScoreFileRead::Status::Unreadable);
  EXPECT_EQ(read.reason, "denied");
  std::string handed;
  // False comes from the journal's "save 0". The composer still runs and returns "new", yet that
  // has no influence on the result.
  EXPECT_FALSE(p.SaveHiScoreFile([&](const HiScoreFileRead& current) {
    handed = current.bytes;
    return std::string("new");
  }));
  EXPECT_EQ(handed, "old");
  EXPECT_NO_THROW(p.Finish());
}

// A session that crashes loses at most its last second: the first line is on
// disk at once, and later ones within about a second even when no line
// follows them (the game-over prompt writes no trace line).
TEST(LineFile, FlushesItsFirstLineAtOnceAndThenEverySecond) {
  test::TempDir dir;
  const std::string path = dir.File("j");
  // Opens the file anew on each call, so it sees what has left the writer's buffer and nothing
  // that is still waiting there.
  auto on_disk = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string error;
  std::unique_ptr<LineFile> file = LineFile::Create(path, "journal", error);
  ASSERT_NE(file, nullptr) << error;
  file->Line("one");
  EXPECT_EQ(on_disk(), "one\n");
  file->Line("two");
  // Half a second more than the promised second, to allow for a slow machine. Nothing is called on
  // the file meanwhile, so the flush cannot depend on a next line.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(on_disk(), "one\ntwo\n");
  file->Line("three");
  // Closing must write out what is still held: "three" is read back right afterwards, without
  // another wait.
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(on_disk(), "one\ntwo\nthree\n");
}

}  // namespace
}  // namespace br
