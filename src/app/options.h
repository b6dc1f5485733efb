// The game's command line: one table of options, read once at start-up.
// Without options the game is what it always was: a 300 x 150 window and
// "hiscore.sav" in the current directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/window_scale.h"

namespace br {

// Where the best list lives.
enum class DataFolder : uint8_t {
  Current,   // "hiscore.sav" in the current directory
  UserData,  // $XDG_DATA_HOME/beatrecall
  Named,     // the folder given with --data-dir
};

struct Options {
  bool help = false;
  bool version = false;
  int scale = 1;  // 1 to kMaxScale, or kAutoScale
  DataFolder data_folder = DataFolder::Current;
  std::string data_dir;     // for DataFolder::Named
  std::string soundfont;    // empty: BEATRECALL_SOUNDFONT, else the system's
  std::string record_path;  // empty: no journal of the session
  std::string trace_path;   // empty: no trace of the session
  bool keys_by_position = false;  // F and J at their US places on any layout
};

// One row of the table: --help, the man page and the parser all follow it.
using OptionRow = CommandLineRow<Options>;

std::span<const OptionRow> OptionTable();

struct ParsedCommandLine {
  Options options;
  std::string error;  // empty when the command line is good
};

// args are the words after the program's name. "--name value" and
// "--name=value" both work; a later option of the same name wins.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args);

// The one line that a bad command line gets on stderr, the reason first.
std::string UsageLine(std::string_view error);
std::string HelpText();
std::string VersionText();

}  // namespace br
