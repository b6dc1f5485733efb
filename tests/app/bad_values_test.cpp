// Every option of both programs given a bad value, as a user or a hostile
// script would: the program stops before any window or output with status
// 2 and one line on stderr saying what is wrong, values echoed with their
// control characters escaped, and never an exception or a hang.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace br {
namespace {

// One row of the table: a command line that must be refused, and the message that refuses it. The
// test body reads nothing else, so a new bad value needs only a new row.
struct BadValue {
  const char* what;
  bool game;                      // else the runner
  std::vector<std::string> args;  // run in a folder holding game.txt, dir/, fifo, big
  // Compared as a prefix, so a row can leave out what follows the reason, such as the usage text
  // the game appends after it.
  std::string said;               // the start of the last line of stderr
};

// Runs the real binaries row by row in one shared folder. The rows lean on the files made below,
// so a new row that needs another kind of obstacle has to create it there first.
TEST(BadValues, StatusTwoAndOneLineForEveryOption) {
  // The name each program puts before its messages; a row joins it to the reason, so a message
  // from the wrong program fails too.
  const std::string G = "beatrecall: ", R = "beatrecall-replay: ";
  const std::vector<BadValue> rows = {
      {"--scale 0", true, {"--scale", "0"}, G + "--scale takes a whole number from 1 to 8 or auto, not '0'"},
      {"--scale with a newline", true, {"--scale", "2\n"},
       G + "--scale takes a whole number from 1 to 8 or auto, not '2\\n'"},
      {"--scale with a tab and a bell", true, {"--scale=\t2\a"},
       G + "--scale takes a whole number from 1 to 8 or auto, not '\\t2\\x07'"},
      {"--data-dir without a value", true, {"--data-dir"}, G + "--data-dir needs a value (DIR)"},
      {"--soundfont empty", true, {"--soundfont="}, G + "--soundfont needs a value (FILE), not an empty one"},
      {"--record in a missing folder", true, {"--record", "no/such/j"},
       G + "cannot write the journal 'no/such/j'"},
      {"--trace a folder", true, {"--trace", "dir"}, G + "cannot write the trace 'dir'"},
      {"--trace with a newline in a missing folder", true, {"--trace", "no\nsuch/t"},
       G + "cannot write the trace 'no\\nsuch/t'"},
      {"--record over the best list", true, {"--record", "hiscore.sav"},
       G + "the journal 'hiscore.sav' and the best list 'hiscore.sav' are one file"},
      {"--keys-by-position with a value", true, {"--keys-by-position=1"},
       G + "--keys-by-position takes no value"},
      {"--user-data with a value", true, {"--user-data=1"}, G + "--user-data takes no value"},
      {"--user-data beside --data-dir", true, {"--user-data", "--data-dir", "d"},
       G + "--user-data and --data-dir name two places; give one"},
      {"--help with a value", true, {"--help=x"}, G + "--help takes no value"},
      {"-V with a value", true, {"-V=1"}, G + "--version takes no value"},
      {"an unknown option with a newline", true, {"--no\nsuch"}, G + "unknown option '--no\\nsuch'"},
      {"a word that is no option", true, {"extra\r"}, G + "unexpected argument 'extra\\x0d'"},
      {"the runner's --trace without a value", false, {"game.txt", "--trace"},
       R + "--trace needs a value"},
      {"the runner's --trace a folder", false, {"--trace", "dir", "game.txt"},
       R + "cannot write trace 'dir'"},
      {"the runner's --trace over its script", false, {"--trace", "./game.txt", "game.txt"},
       R + "the trace './game.txt' and the script 'game.txt' are one file"},
      {"the runner's --help with a value", false, {"--help=x"}, R + "--help takes no value"},
      {"the runner's --version with a value", false, {"--version=1"}, R + "--version takes no value"},
      {"--frames without a value", false, {"--frames"}, R + "--frames needs a value (DIR)"},
      {"--glyphs without a value", false, {"game.txt", "--glyphs"}, R + "--glyphs needs a value (FILE)"},
      {"--frames a file", false, {"--frames", "game.txt", "game.txt"},
       R + "cannot create frames directory 'game.txt'"},
      {"--glyphs a folder", false, {"--glyphs", "dir", "game.txt"},
       R + "cannot read glyph atlas 'dir': not an ordinary file"},
      {"--glyphs /dev/zero", false, {"--glyphs", "/dev/zero", "game.txt"},
       R + "cannot read glyph atlas '/dev/zero': not an ordinary file"},
      {"--glyphs a FIFO nobody writes", false, {"--glyphs", "fifo", "game.txt"},
       R + "cannot read glyph atlas 'fifo': not an ordinary file"},
      {"--glyphs a sparse gigabyte", false, {"--glyphs", "big", "game.txt"},
       R + "cannot read glyph atlas 'big': larger than 16777216 bytes"},
      {"--glyphs a script", false, {"--glyphs", "game.txt", "game.txt"},
       R + "game.txt: not a glyph atlas"},
      {"a missing script with a newline", false, {"no\nsuch"}, R + "no\\nsuch: cannot read: No such file or directory"},
      {"a script that would run 2^32 ms", false, {"close.txt"},
       R + "close.txt:1: moment '4294967295' ms is later than a script may run"},
  };
  test::TempDir dir;
  // A well-formed script, so that a runner row naming it fails for its option and not for its
  // script. It also serves as the wrong kind of file: a frames directory that is a file, an atlas
  // that is a script, a trace that would overwrite its own input.
  std::ofstream(dir.File("game.txt")) << "down 200 space\nup 260 space\nclose 1000\n";
  // 4294967295 is 2^32 - 1, the largest value 32 unsigned bits hold.
  std::ofstream(dir.File("close.txt")) << "close 4294967295\n";
  ASSERT_EQ(mkdir(dir.File("dir").c_str(), 0700), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
  // runner has to find out the file's kind without waiting on it.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // The temporary stream creates the empty file, and the comma then yields its name for truncate.
  // Growing it to 2^30 = 1073741824 bytes writes no data, yet puts it far above the 16777216 bytes
  // the message allows.
  ASSERT_EQ(truncate((std::ofstream(dir.File("big")), dir.File("big")).c_str(), off_t{1} << 30), 0);

  for (const BadValue& row : rows) {
    SCOPED_TRACE(row.what);
    test::ProgramSetting setting;
    setting.dir = dir.Path();
    setting.env = {"PATH=/usr/bin:/bin"};  // no display: nothing may need one
    setting.only_env = true;
    // A steady clock, so that a change of the system time during a run cannot fail or hide the
    // limit. The time is compared once RunProgram has returned.
    const auto started = std::chrono::steady_clock::now();
    const test::ProgramRun run =
        test::RunProgram(row.game ? BR_GAME_BINARY : BR_REPLAY_BINARY, row.args, setting);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // One line; the runner puts its usage lines before a line about a word
    // that is not its own.
    ASSERT_FALSE(run.err.empty());
    // back() on an empty string is undefined, which is why the check for emptiness before it is an
    // ASSERT and ends the test.
    EXPECT_EQ(run.err.back(), '\n');
    // The search starts one character before the closing newline, so it finds the end of the line
    // before the last. For "a\nb\n" it starts at index 2 and finds 1, and the last line is "b\n";
    // with a single line it finds nothing and the line starts at 0.
    const size_t last = run.err.rfind('\n', run.err.size() - 2);
    const std::string line = run.err.substr(last == std::string::npos ? 0 : last + 1);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(line.rfind(row.said, 0), 0u) << run.err;
    // This catches a control character echoed raw: the value "2\n" printed as it is would make two
    // newlines.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Looked at after each row, so the first failing trace names the row that wrote the list; the
    // file would stay for the rows after it.
    EXPECT_FALSE(std::ifstream(dir.File("hiscore.sav"))) << "a list was written";
  }
}

}  // namespace
}  // namespace br
