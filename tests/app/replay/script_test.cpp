/*
 * Checks how a replay script's text becomes a Script, and how a bad one is reported. The parser
 * tests hand ParseScript a text, a name for messages, a Script to fill and an error string.
 * Success is judged by the Script's fields, failure by the exact message, which opens with the
 * given name and, when one line is at fault, its number. The last test reads through LoadScript
 * from a real temporary directory, where the path takes the place of the name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/replay/script.h"

namespace br {
namespace {

// One text mixes the layouts the parser must see through: a comment after a value, an empty line,
// a leading tab, trailing blanks before a carriage return, and an indented comment.
TEST(ParseScript, ReadsEveryDirective) {
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("# a game in the input mode\n"
                          "tick 4294967290   # just before the wrap\n"
                          "\n"
                          "rand 0.75 0 0.25\n"
                          "\trand 0.999  \r\n"
                          "down 0 space\n"
                          "up 30 space\n"
                          "down 1200 j\n"
                          "up 1200 j\n"
                          "down 7 f\n"
                          "close 90000\n"
                          "   # indented comment\n",
                          "s.txt", s, error))
      << error;
  EXPECT_EQ(s.tick, 4294967290u);
  // Both rand lines feed one list, in reading order. Exact comparison of doubles works because the
  // text and the literals round to the same nearest values.
  EXPECT_EQ(s.randoms, (std::vector<double>{0.75, 0, 0.25, 0.999}));
  // Stops the test on a wrong count, since the checks below index up to keys[4].
  ASSERT_EQ(s.keys.size(), 5u);
  // Kept in the order of the lines; the platform sorts by time.
  EXPECT_EQ(s.keys[0].ms, 0u);
  EXPECT_EQ(s.keys[0].key, Key::Space);
  EXPECT_TRUE(s.keys[0].down);
  EXPECT_FALSE(s.keys[1].down);
  EXPECT_EQ(s.keys[2].key, Key::J);
  EXPECT_EQ(s.keys[3].ms, 1200u);
  EXPECT_FALSE(s.keys[3].down);
  EXPECT_EQ(s.keys[4].key, Key::F);
  // The event at 7 ms stays behind those at 1200 ms, which shows that parsing does not sort.
  EXPECT_EQ(s.keys[4].ms, 7u);
  EXPECT_EQ(s.close_ms, 90000u);
}

TEST(ParseScript, DefaultsAndLimits) {
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("close 50", "s", s, error)) << error;  // no final newline
  EXPECT_EQ(s.tick, 0u);
  EXPECT_TRUE(s.randoms.empty());
  EXPECT_TRUE(s.keys.empty());
  EXPECT_EQ(s.close_ms, 50u);

  // Reuses the Script filled above, so a second successful parse must replace the old close of 50.
  // Leading zeros do not make the number octal or too long, and 0.99999999999999988898 is 1 -
  // 2^-53, the largest double below 1.
  ASSERT_TRUE(ParseScript("tick 0004294967295\nclose 0\nrand 0.99999999999999988898 1e-3\n",
                          "s", s, error))
      << error;
  EXPECT_EQ(s.tick, 4294967295u);
  EXPECT_EQ(s.close_ms, 0u);
  EXPECT_EQ(s.randoms, (std::vector<double>{0.99999999999999988898, 0.001}));
}

TEST(ParseScript, RejectsMalformedScriptsNamingTheLine) {
  // Each row pairs a text with its whole expected message. Empty lines count towards the line
  // number, a repeated directive is reported at the repeat and names the first, and a control
  // character is shown as '?'.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"close 10\ndown 5 x\n", "t.txt:2: unknown key 'x' (space, f or j)"},
      {"down 5 SPACE\nclose 1\n", "t.txt:1: unknown key 'SPACE' (space, f or j)"},
      {"close 10\nclose 20\n", "t.txt:2: duplicate close (first at line 1)"},
      {"tick 1\n\ntick 2\nclose 1\n", "t.txt:3: duplicate tick (first at line 1)"},
      {"", "t.txt: no 'close MS' line: the run would never end"},
      {"# only a comment\ndown 1 f\n", "t.txt: no 'close MS' line: the run would never end"},
      {"tick 4294967296\nclose 1\n", "t.txt:1: number '4294967296' out of range 0 to 4294967295"},
      {"close 99999999999999999999999\n",
       "t.txt:1: number '99999999999999999999999' out of range 0 to 4294967295"},
      // 2^32 - 1 ms of play would run for an hour; a day is the most.
      {"close 4294967295\n",
       "t.txt:1: moment '4294967295' ms is later than a script may run (86400000 ms, a day)"},
      {"close 86400000\ndown 86400001 f\n",
       "t.txt:2: moment '86400001' ms is later than a script may run (86400000 ms, a day)"},
      {"tick -1\nclose 1\n", "t.txt:1: '-1' is not a whole number"},
      {"tick +1\nclose 1\n", "t.txt:1: '+1' is not a whole number"},
      {"close 1.5\n", "t.txt:1: '1.5' is not a whole number"},
      {"close 10ms\n", "t.txt:1: '10ms' is not a whole number"},
      {"close\n", "t.txt:1: missing value: close MS"},
      {"close 10 20\n", "t.txt:1: trailing text '20' after close MS"},
      {"close 10\ndown 5 f j\n", "t.txt:2: trailing text 'j' after down MS KEY"},
      {"close 10\nup 5\n", "t.txt:2: missing value: up MS KEY"},
      {"close 10\ndown f 5\n", "t.txt:2: 'f' is not a whole number"},
      {"close 10\nrand\n", "t.txt:2: rand needs at least one value"},
      {"close 10\nrand 0.5 1\n", "t.txt:2: rand value '1' outside [0, 1)"},
      {"close 10\nrand -0.25\n", "t.txt:2: rand value '-0.25' outside [0, 1)"},
      {"close 10\nrand 0.9999999999999999999\n",  // rounds to 1
       "t.txt:2: rand value '0.9999999999999999999' outside [0, 1)"},
      {"close 10\nrand 1e-400\n", "t.txt:2: rand value '1e-400' outside [0, 1)"},
      {"close 10\nrand nan\n", "t.txt:2: rand value 'nan' is not a number"},
      {"close 10\nrand inf\n", "t.txt:2: rand value 'inf' outside [0, 1)"},
      {"close 10\nrand 0x0.8\n", "t.txt:2: rand value '0x0.8' is not a number"},
      {"close 10\nrand 0.5,0.25\n", "t.txt:2: rand value '0.5,0.25' is not a number"},
      {"close 10\nrand .\n", "t.txt:2: rand value '.' is not a number"},
      {"close 10\npress 5 f\n", "t.txt:2: unknown directive 'press'"},
      {"Close 10\n", "t.txt:1: unknown directive 'Close'"},
      {"close 10\r\n\r\nx\x01y\r\n", "t.txt:3: unknown directive 'x?y'"},
  };
  for (const Case& c : cases) {
    Script s;
    s.close_ms = 777;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "t.txt", s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(s.close_ms, 777u) << "a failed parse leaves the script as it was";
  }
}

TEST(ParseScript, BoundsTheTokenShownInAMessage) {
  Script s;
  std::string error;
  std::string text = "close 1\n" + std::string(100000, 'z') + "\n";
  ASSERT_FALSE(ParseScript(text, "t", s, error));
  EXPECT_EQ(error, "t:2: unknown directive '" + std::string(40, 'z') + "...'");
}

TEST(ParseScript, LongScriptsParseWhole) {
  std::string text;
  // Each turn adds a press and a release one millisecond apart. The last, i = 199999, gives 399998
  // and 399999, so 400000 events end just before the close and well within the one-day limit.
  for (int i = 0; i < 200000; ++i)
    text += "down " + std::to_string(2 * i) + " f\nup " + std::to_string(2 * i + 1) + " f\n";
  text += "close 400000\n";
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript(text, "long", s, error)) << error;
  EXPECT_EQ(s.keys.size(), 400000u);
  EXPECT_EQ(s.keys.back().ms, 399999u);
}

TEST(LoadScript, ReadsAFileAndReportsOneThatCannotBeRead) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("br_script_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string good = (dir / "good.txt").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadScript opens it.
  std::ofstream(good) << "rand 0.5\nclose 3\n";

  Script s;
  std::string error;
  ASSERT_TRUE(LoadScript(good, s, error)) << error;
  EXPECT_EQ(s.close_ms, 3u);

  const std::string missing = (dir / "missing.txt").string();
  EXPECT_FALSE(LoadScript(missing, s, error));
  EXPECT_EQ(error, missing + ": cannot read: No such file or directory");

  // On Linux a directory can be opened for reading and fails only when it is read, so this takes a
  // different path from the missing file.
  EXPECT_FALSE(LoadScript(dir.string(), s, error));
  EXPECT_EQ(error, dir.string() + ": cannot read: Is a directory");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace br
