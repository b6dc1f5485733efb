// The command line: one table of cases through the parser, the help and the
// man page kept to the same table, and the real binary's --help, --version
// and bad values with no display to open a window on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/run_program.h"

namespace br {
namespace {

// Taking a vector by value lets a test pass a braced list of words. The views do not own their
// text, so it has to outlive the call.
ParsedCommandLine Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

// Every row must parse without error. Among the rules the rows fix: a value may follow as the next
// word or after "=", a repeated --scale takes the last value, and "--scale 1" equals the default.
TEST(OptionsTest, EachOptionAndItsValues) {
  struct Case {
    std::vector<std::string_view> args;
    // A complete Options, so a row also checks that the fields it does not mention kept their
    // defaults.
    Options want;
  };
  // Starts from the defaults and applies the row's change, so that a row states just what its
  // words alter.
  const auto with = [](auto set) {
    Options o;
    set(o);
    return o;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--help"}, with([](Options& o) { o.help = true; })},
      {{"--version"}, with([](Options& o) { o.version = true; })},
      {{"-h"}, with([](Options& o) { o.help = true; })},
      {{"-V"}, with([](Options& o) { o.version = true; })},
      {{"--keys-by-position"}, with([](Options& o) { o.keys_by_position = true; })},
      {{"--scale", "1"}, {}},
      {{"--scale", "4"}, with([](Options& o) { o.scale = 4; })},
      {{"--scale=8"}, with([](Options& o) { o.scale = 8; })},
      {{"--scale", "auto"}, with([](Options& o) { o.scale = kAutoScale; })},
      {{"--scale", "2", "--scale", "3"}, with([](Options& o) { o.scale = 3; })},
      {{"--user-data"}, with([](Options& o) { o.data_folder = DataFolder::UserData; })},
      {{"--data-dir", "scores"}, with([](Options& o) {
         // One option sets two fields: which kind of place is meant, and the folder's name.
         o.data_folder = DataFolder::Named;
         o.data_dir = "scores";
       })},
      {{"--data-dir=/a b/c"}, with([](Options& o) {
         o.data_folder = DataFolder::Named;
         // The value arrives as a single word, so its space is part of the name.
         o.data_dir = "/a b/c";
       })},
      {{"--soundfont", "my.sf3"}, with([](Options& o) { o.soundfont = "my.sf3"; })},
      {{"--record", "game.journal"}, with([](Options& o) { o.record_path = "game.journal"; })},
      {{"--trace=-"}, with([](Options& o) { o.trace_path = "-"; })},
      {{"--user-data", "--scale", "auto", "--record", "j", "--trace", "t"}, with([](Options& o) {
         // Options of different kinds are combined here to show that one does not disturb another.
         o.data_folder = DataFolder::UserData;
         o.scale = kAutoScale;
         o.record_path = "j";
         o.trace_path = "t";
       })},
  };
  for (const Case& c : cases) {
    std::string line;
    for (std::string_view a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const ParsedCommandLine got = Parse(c.args);
    // The options are compared only after a clean parse; a row that fails here ends the test with
    // its words in the trace.
    ASSERT_EQ(got.error, "");
    // Options is compared field by field, so a field added to it goes unchecked until it gets a
    // line here.
    EXPECT_EQ(got.options.help, c.want.help);
    EXPECT_EQ(got.options.version, c.want.version);
    EXPECT_EQ(got.options.scale, c.want.scale);
    EXPECT_EQ(got.options.data_folder, c.want.data_folder);
    EXPECT_EQ(got.options.data_dir, c.want.data_dir);
    EXPECT_EQ(got.options.soundfont, c.want.soundfont);
    EXPECT_EQ(got.options.record_path, c.want.record_path);
    EXPECT_EQ(got.options.trace_path, c.want.trace_path);
    EXPECT_EQ(got.options.keys_by_position, c.want.keys_by_position);
  }
}

// The messages carry no program name and no usage text, as UsageLine adds both. The rows also fix
// what wins: a following word that is an option is not taken as a value, while "-1" is taken and
// then refused; "-h=1" is reported under the long name; and an unknown option is an error even
// after --help.
TEST(OptionsTest, BadCommandLinesSayWhy) {
  struct Case {
    std::vector<std::string_view> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 8 or auto, not '0'"},
      {{"--scale", "9"}, "--scale takes a whole number from 1 to 8 or auto, not '9'"},
      {{"--scale", "-1"}, "--scale takes a whole number from 1 to 8 or auto, not '-1'"},
      {{"--scale", "2x"}, "--scale takes a whole number from 1 to 8 or auto, not '2x'"},
      {{"--scale", "+2"}, "--scale takes a whole number from 1 to 8 or auto, not '+2'"},
      {{"--scale", "Auto"}, "--scale takes a whole number from 1 to 8 or auto, not 'Auto'"},
      {{"--scale", "99999999999"},
       "--scale takes a whole number from 1 to 8 or auto, not '99999999999'"},
      {{"--scale"}, "--scale needs a value (N|auto)"},
      {{"--scale", "--user-data"}, "--scale needs a value (N|auto)"},
      {{"--scale="}, "--scale needs a value (N|auto), not an empty one"},
      {{"--data-dir"}, "--data-dir needs a value (DIR)"},
      {{"--data-dir", ""}, "--data-dir needs a value (DIR), not an empty one"},
      {{"--soundfont"}, "--soundfont needs a value (FILE)"},
      {{"--record"}, "--record needs a value (FILE)"},
      {{"--trace", "--record", "x"}, "--trace needs a value (FILE)"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--user-data=/tmp"}, "--user-data takes no value"},
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"--scal=2"}, "unknown option '--scal'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-v"}, "unknown option '-v'"},
      {{"-help"}, "unknown option '-help'"},
      {{"-h=1"}, "--help takes no value"},
      {{"--keys-by-position=yes"}, "--keys-by-position takes no value"},
      {{"--"}, "unknown option '--'"},
      {{"hiscore.sav"}, "unexpected argument 'hiscore.sav'"},
      {{"--scale", "2", "3"}, "unexpected argument '3'"},
      {{"--user-data", "--data-dir", "d"}, "--user-data and --data-dir name two places; give one"},
      {{"--data-dir", "d", "--user-data"}, "--user-data and --data-dir name two places; give one"},
      {{"--record", "f", "--trace", "f"}, "--record and --trace need two different files"},
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The brackets make an empty word visible: the words --data-dir and "" are traced as
    // "[--data-dir] []".
    for (std::string_view a : c.args) line += "[" + std::string(a) + "] ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Parse(c.args).error, c.error);
  }
}

// The error text goes in and comes back between the program's name and the usage. It has to stay
// on one line, because the game prints it as its whole message for a bad command line.
TEST(OptionsTest, UsageIsOneLineWithEveryOption) {
  const std::string usage = UsageLine("unknown option '--x'");
  EXPECT_EQ(usage.find('\n'), std::string::npos);
  EXPECT_TRUE(usage.starts_with("beatrecall: unknown option '--x'; usage: beatrecall [")) << usage;
  // Walks the parser's own table, so a new option missing from the usage line fails without a
  // change to this test.
  for (const OptionRow& row : OptionTable())
    EXPECT_NE(usage.find(row.name), std::string::npos) << row.name;
  // The two places of the best list exclude each other.
  EXPECT_NE(usage.find(" [--user-data | --data-dir DIR] "), std::string::npos) << usage;
  EXPECT_NE(usage.find(" [--keys-by-position] "), std::string::npos) << usage;
}

// --help and the man page follow the table: an option added to one and not
// the others is caught here.
TEST(OptionsTest, HelpAndManPageDescribeEveryOption) {
  std::ifstream in(BR_MAN_PAGE);
  ASSERT_TRUE(in) << BR_MAN_PAGE;
  // Stream buffer iterators copy every character, spaces and newlines included, where formatted
  // reading would skip them.
  const std::string man{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string help = HelpText();
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(row.name);
    // Builds the entry as the help prints it: "-h, --help" with a short name, "--data-dir DIR"
    // with a value. Either part may be null in the table and is then left out.
    std::string line = row.short_name != nullptr ? std::string(row.short_name) + ", " : "";
    line += row.name;
    if (row.value != nullptr) line += std::string(" ") + row.value;
    // The newline and two spaces tie the match to the start of a line, and the space after it
    // keeps a longer option with the same beginning from passing.
    EXPECT_NE(help.find("\n  " + line + " "), std::string::npos) << help;
    EXPECT_NE(help.find(row.summary), std::string::npos);
    // groff writes a minus as \-.
    const auto roff = [](const char* name) {
      std::string text;
      // "--data-dir" becomes "\-\-data\-dir".
      for (char ch : std::string(name)) text += ch == '-' ? "\\-" : std::string(1, ch);
      return text;
    };
    // .BR sets its arguments in bold and roman by turns, so the comma between the two names is
    // quoted as the roman one: .BR \-h ", " \-\-help. With one name, .B is enough.
    const std::string item = row.short_name != nullptr
                                 ? ".BR " + roff(row.short_name) + " \", \" " + roff(row.name)
                                 : ".B " + roff(row.name);
    EXPECT_NE(man.find(item), std::string::npos) << "the man page lacks " << item;
  }
  // These sentences are not in the option table, so the loop above cannot notice when one is lost.
  // They are looked for in the help alone.
  for (const char* must : {"write a journal of this session that beatrecall-replay can play back",
                           "write this session's trace", "F moves the cursor up, J down",
                           "Space starts", "Close the window to quit",
                           "answer each note on its beat with Space, F or J"})
    EXPECT_NE(help.find(must), std::string::npos) << must;
}

using GameRun = test::ProgramRun;

// The real game with no display at all: what it prints must come before any
// window is opened.
GameRun RunGame(const std::vector<std::string>& args) {
  // The environment is replaced by a bare PATH, so a display in the tester's own session cannot
  // hide an attempt to open a window.
  test::ProgramSetting setting;
  setting.env = {"PATH=/usr/bin:/bin"};
  setting.only_env = true;
  return test::RunProgram(BR_GAME_BINARY, args, setting);
}

TEST(GameCommandLineTest, HelpAndVersionPrintAndExitWithoutAWindow) {
  for (const char* word : {"--help", "-h"}) {
    const GameRun help = RunGame({word});
    EXPECT_EQ(help.status, 0) << word << help.err;
    // Compared with the text from the library linked into this test, so the binary must print
    // exactly that, with nothing added.
    EXPECT_EQ(help.out, HelpText()) << word;
    EXPECT_EQ(help.err, "") << word;
  }
  for (const char* word : {"--version", "-V"}) {
    // An ordinary option comes first, to show that --version is obeyed wherever it stands.
    const GameRun version = RunGame({"--scale", "3", word});
    EXPECT_EQ(version.status, 0) << word << version.err;
    // BR_VERSION has to be a string literal, as the compiler joins it with its neighbours.
    EXPECT_EQ(version.out, "beatrecall " BR_VERSION "\n") << word;
    EXPECT_EQ(version.err, "") << word;
  }
}

TEST(GameCommandLineTest, BadCommandLineIsOneUsageLineAndStatusTwo) {
  // One command line for each kind of error: a bad value, an unknown option, two options that
  // exclude each other, and a stray word.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--scale", "0"}, {"--nope"}, {"--user-data", "--data-dir", "x"}, {"extra"}}) {
    SCOPED_TRACE(args[0]);
    const GameRun run = RunGame(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The views point into args, which lives until the end of this turn of the loop.
    std::vector<std::string_view> views(args.begin(), args.end());
    // The expected line is made by the same parser and UsageLine; the exact wording is fixed in
    // the tests above, and here only that the binary passes it on unchanged.
    EXPECT_EQ(run.err, UsageLine(ParseCommandLine(views).error) + "\n");
  }
}

}  // namespace
}  // namespace br
