// Where the runner's trace and the game's journal and trace go when that is
// hostile: a pipe closed early, a file-size limit, a full device, a FIFO with
// a reader that comes late or never. The shell puts each in place, as a user
// would; every row says the exit status, the lines on stderr and whether the
// scripted game still got to its save.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace br {
namespace {

namespace fs = std::filesystem;

// Starts, plays a game nobody answers to its end, answers the prompt (the
// save), and closes on the title.
constexpr const char* kSavingGame =
    "down 200 space\nup 260 space\ndown 40000 space\nup 40100 space\nclose 45000\n";

struct Row {
  const char* what;
  std::string command;  // bash; $R is the runner, $G the game; prints the status last
  int status;
  const char* said;     // each line of stderr starts with one of these, in order; "" none
  bool saved;
  // The runs of a row take a second or two; a run that waits on its output
  // takes longer. Rows that draw frames take their own.
  int seconds = 10;
};

TEST(OutputFaults, TheRunGoesOnToItsSaveAndTheStatusSaysWhatWasLost) {
  const std::string stdout_status = "; echo \" ${PIPESTATUS[0]}\"";
  const Row rows[] = {
      {"the trace's pipe closed after one byte", "$R game.txt 2>err | head -c 1 >/dev/null" +
                                                     stdout_status,
       1, "beatrecall-replay: cannot write trace '(stdout)'", true},
      {"a file-size limit under the trace", "prlimit --fsize=4096 $R --trace t game.txt 2>err; echo \" $?\"",
       1, "beatrecall-replay: cannot write trace 't'", true},
      {"a file-size limit of 0: the save fails, the run ends",
       // stderr through a pipe: under the limit the file err could take no line either
       "prlimit --fsize=0 $R --trace /dev/null game.txt 2>&1 | cat >err" + stdout_status, 0,
       "beatrecall: could not save the best list to hiscore.sav: File too large; the old list is kept",
       false},
      {"/dev/full", "$R --trace /dev/full game.txt 2>err; echo \" $?\"", 1,
       "beatrecall-replay: cannot write trace '/dev/full'", true},
      {"/dev/stdout as a pipe", "$R --trace /dev/stdout game.txt 2>err | wc -c >/dev/null" +
                                    stdout_status,
       0, "", true},
      {"a FIFO whose reader comes a second late",
       "mkfifo f; (sleep 1; cat f >got) & $R --trace f game.txt 2>err; s=$?; wait; echo \" $s\"", 0,
       "beatrecall-replay: the trace 'f' is a FIFO with no reader; waiting 3 seconds for one",
       true},
      {"a FIFO nobody reads",
       "mkfifo f; $R --trace f game.txt 2>err; echo \" $?\"", 2,
       "beatrecall-replay: the trace 'f' is a FIFO with no reader; waiting 3 seconds for one\n"
       "beatrecall-replay: cannot write trace 'f': no reader opened the FIFO within 3 seconds",
       false},
      // The game stops before its window opens, so no display is needed.
      {"the game's journal on a FIFO nobody reads",
       "mkfifo f; DISPLAY= $G --record f 2>err; echo \" $?\"", 2,
       "beatrecall: the journal 'f' is a FIFO with no reader; waiting 3 seconds for one\n"
       "beatrecall: cannot write the journal 'f': no reader opened the FIFO within 3 seconds",
       false},
      {"the game's trace on a FIFO nobody reads",
       "mkfifo f; DISPLAY= $G --trace f 2>err; echo \" $?\"", 2,
       "beatrecall: the trace 'f' is a FIFO with no reader; waiting 3 seconds for one\n"
       "beatrecall: cannot write the trace 'f': no reader opened the FIFO within 3 seconds",
       false},
      // Outputs that are one file with each other or with what is read:
      // refused before the window opens, every file as it was.
      {"the journal and the trace through ./x", "DISPLAY= $G --record x --trace ./x 2>err; echo \" $?\"",
       2, "beatrecall: the journal 'x' and the trace './x' are one file; nothing was written", false},
      {"the trace through a dangling link to the journal",
       "ln -s j t && DISPLAY= $G --record \"$PWD/j\" --trace t 2>err; s=$?; "
       "! test -e j || echo 'j was made' >>err; echo \" $s\"",
       2, "beatrecall: the journal '", false},
      {"the trace a hard link of the journal",
       "touch j && ln j t && DISPLAY= $G --record j --trace t 2>err; echo \" $?\"", 2,
       "beatrecall: the journal 'j' and the trace 't' are one file; nothing was written", false},
      {"the game's trace over the best list",
       "$R --trace /dev/null game.txt && cp hiscore.sav kept && "
       "DISPLAY= $G --data-dir . --trace hiscore.sav 2>err; s=$?; "
       "cmp -s hiscore.sav kept || echo 'the list was written' >>err; echo \" $s\"",
       2, "beatrecall: the trace 'hiscore.sav' and the best list './hiscore.sav' are one file", true},
      {"the game's journal over the soundfont", "echo sf >sf && DISPLAY= $G --record sf --soundfont sf 2>err; "
       "s=$?; test \"$(cat sf)\" = sf || echo 'the soundfont was written' >>err; echo \" $s\"",
       2, "beatrecall: the journal 'sf' and the soundfont 'sf' are one file", false},
      {"the runner's trace over its script", "cp game.txt kept && $R --trace game.txt game.txt 2>err; "
       "s=$?; cmp -s game.txt kept || echo 'the script was written' >>err; echo \" $s\"",
       2, "beatrecall-replay: the trace 'game.txt' and the script 'game.txt' are one file", false},
      {"the runner's stdout appending to its script", "$R game.txt >>game.txt 2>err; echo \" $?\"",
       2, "beatrecall-replay: the trace (stdout) and the script 'game.txt' are one file", false},
      // Another program renames a file that is no best list over the list
      // while the game runs: frame n-1 and n are FIFOs, so the rename falls
      // after the title's read (frame n-1 is written) and before the save
      // (frame n, the prompt's, waits for the renamer). ref/ is the list of
      // the same two games with nobody in between.
      {"a file that is no best list renamed over the list during the game",
       "printf 'down 200 space\\nup 260 space\\nclose 39999\\n' >pre.txt && "
       "$R --trace /dev/null --frames f1 pre.txt && n=$(ls f1 | wc -l) && "
       "mkdir ref && (cd ref && $R --trace /dev/null ../game.txt) && cp ref/hiscore.sav . && "
       "(cd ref && $R --trace /dev/null ../game.txt) && mkdir f2 && "
       "a=f2/$(printf %06d $((n - 1))).png && b=f2/$(printf %06d $n).png && mkfifo $a $b && "
       "echo 'not a list' >junk || exit 1; (cat $a >/dev/null; mv junk hiscore.sav; cat $b >/dev/null) & "
       "$R --trace /dev/null --frames f2 game.txt 2>err; s=$?; wait; "
       "cmp -s hiscore.sav ref/hiscore.sav || echo 'the places are lost' >>err; echo \" $s\"",
       0,
       "beatrecall: the best list file held no best list at the save (none of its 18 fields could "
       "be read); this game's list, with its places, replaced it",
       true, 120},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    std::ofstream(dir.File("game.txt")) << kSavingGame;
    const std::string script = "cd '" + dir.Path() + "' && R='" + BR_REPLAY_BINARY + "' G='" +
                               BR_GAME_BINARY + "' && " + row.command + " >status";
    std::ofstream(dir.File("run.sh")) << script << "\n";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("bash '" + dir.File("run.sh") + "'").c_str()), 0) << row.command;
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(row.seconds)) << "waited on its output";

    EXPECT_EQ(std::stoi(test::ReadBytes(dir.File("status"))), row.status);
    const std::string err = test::ReadBytes(dir.File("err"));
    const std::string said = row.said;
    // Each expected line begins a line of stderr, and there are no others.
    size_t expected_lines = said.empty() ? 0 : 1;
    for (char c : said) expected_lines += c == '\n';
    size_t at = 0;
    for (size_t from = 0; from < said.size();) {
      const size_t end = std::min(said.find('\n', from), said.size());
      const std::string line = said.substr(from, end - from);
      EXPECT_EQ(err.compare(at, line.size(), line), 0) << "stderr:\n" << err;
      at = err.find('\n', at);
      if (at == std::string::npos) break;
      ++at;
      from = end + 1;
    }
    EXPECT_EQ(static_cast<size_t>(std::count(err.begin(), err.end(), '\n')), expected_lines) << err;
    EXPECT_EQ(fs::exists(dir.File("hiscore.sav")), row.saved);
  }
}

}  // namespace
}  // namespace br
