/*
 * Reads the game's command line and builds its usage, help and version texts. One table drives the
 * parsing, the option part of the help and the usage line, so a new option is a new row with its
 * own take function. Such a function stores the value in Options and returns an empty string, or
 * the error text. Rules between options are checked only after the whole line has been read
 * without error.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <charconv>

#ifndef BR_VERSION
#define BR_VERSION "unknown"
#endif

namespace br {
namespace {

// The number is parsed into a local first, so a refused value leaves o.scale as it was.
std::string TakeScale(Options& o, std::string_view value) {
  if (value == "auto") {
    o.scale = kAutoScale;
    return {};
  }
  int n = 0;
  // from_chars stops at the first character that is no digit, so end must be the value's end: "2x"
  // reads 2 and is refused. "0" fails the range, and a number too big for int fails through ec.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 1 ||
      n > kMaxScale)
    return "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) + " or auto, not '" +
           std::string(value) + "'";
  o.scale = n;
  return {};
}

std::string TakeUserData(Options& o, std::string_view) {
  o.data_folder = DataFolder::UserData;
  return {};
}

std::string TakeDataDir(Options& o, std::string_view value) {
  o.data_folder = DataFolder::Named;
  o.data_dir = value;
  return {};
}

std::string TakeSoundFont(Options& o, std::string_view value) {
  o.soundfont = value;
  return {};
}

std::string TakeRecord(Options& o, std::string_view value) {
  o.record_path = value;
  return {};
}

std::string TakeTrace(Options& o, std::string_view value) {
  o.trace_path = value;
  return {};
}

std::string TakeKeysByPosition(Options& o, std::string_view) {
  o.keys_by_position = true;
  return {};
}

std::string TakeHelp(Options& o, std::string_view) {
  o.help = true;
  return {};
}

std::string TakeVersion(Options& o, std::string_view) {
  o.version = true;
  return {};
}

// Order matters: the true on --user-data is or_next, which ties it to the row right after it in
// the usage line. The 1 to 8 in the help of --scale is plain text, while TakeScale checks against
// kMaxScale.
constexpr std::array<OptionRow, 9> kOptions = {{
    {"--scale", nullptr, "N|auto",
     "show the picture N times larger (1 to 8; auto: fits half the screen)", TakeScale},
    {"--user-data", nullptr, nullptr, "keep the best list in $XDG_DATA_HOME/beatrecall",
     TakeUserData, true},
    {"--data-dir", nullptr, "DIR", "keep the best list in DIR", TakeDataDir},
    {"--soundfont", nullptr, "FILE", "play the sounds with this SoundFont (.sf2 or .sf3)",
     TakeSoundFont},
    {"--record", nullptr, "FILE",
     "write a journal of this session that beatrecall-replay can play back", TakeRecord},
    {"--trace", nullptr, "FILE", "write this session's trace", TakeTrace},
    {"--keys-by-position", nullptr, nullptr,
     "take F and J at their places on a US keyboard, whatever the layout", TakeKeysByPosition},
    {"--help", "-h", nullptr, "print this help and exit", TakeHelp},
    {"--version", "-V", nullptr, "print the version and exit", TakeVersion},
}};

// Checks that need the whole command line.
std::string Conflicts(const Options& o, bool user_data, bool data_dir) {
  // Judged by what was given, since Options cannot tell: --data-dir X followed by --user-data
  // leaves only UserData in data_folder.
  if (user_data && data_dir) return "--user-data and --data-dir name two places; give one";
  // Compares the spelling only: "a" and "./a" pass here. Both paths empty means neither was asked
  // for.
  if (!o.record_path.empty() && o.record_path == o.trace_path)
    return "--record and --trace need two different files";
  return {};
}

}  // namespace

std::span<const OptionRow> OptionTable() { return kOptions; }

ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args) {
  ParsedCommandLine out;
  std::vector<bool> given;
  out.error = ReadCommandLine(OptionTable(), args, {}, out.options, given);
  if (!out.error.empty()) return out;
  // Finds an option's row by its take function, so rows may move freely, but no two rows may share
  // one. given runs parallel to kOptions.
  auto was_given = [&](auto take) {
    for (size_t i = 0; i < kOptions.size(); ++i)
      if (kOptions[i].take == take && given[i]) return true;
    return false;
  };
  out.error = Conflicts(out.options, was_given(TakeUserData), was_given(TakeDataDir));
  return out;
}

// Rows joined by or_next share one pair of brackets: --user-data opens " [" and stays open, then
// --data-dir adds " | --data-dir DIR" and closes with "]". The last row must not set or_next, or
// its bracket would stay open.
std::string UsageLine(std::string_view error) {
  std::string line = "beatrecall: " + std::string(error) + "; usage: beatrecall";
  bool open = false;
  for (const OptionRow& row : kOptions) {
    line += open ? " | " : " [";
    line += row.name;
    if (row.value != nullptr) line += std::string(" ") + row.value;
    open = row.or_next;
    if (!open) line += "]";
  }
  return line;
}

std::string HelpText() {
  std::string text =
      "Usage: beatrecall [OPTION]...\n"
      "A rhythm game for one player at the keyboard. Over a metronome the game\n"
      "plays a pattern; answer each note on its beat with Space, F or J.\n\n"
      "On the title F moves the cursor up, J down, and Space starts the mode under\n"
      "it: in the two recall modes (easy, hard) each stage first plays the pattern,\n"
      "then you play it back by heart; in the input mode the notes scroll past and\n"
      "are answered on sight. The game is over when the life gauge runs out; Space\n"
      "then leaves the game-over screen. Close the window to quit.\n"
      "F and J are the keys that type f and j in your keyboard layout (where it has\n"
      "no Latin letters, the keys at their places on a US keyboard).\n\n";
  // Only this part follows the table; the text around it names keys, folders and options by hand.
  text += CommandLineHelp(OptionTable());
  text +=
      "\nThe best list is the file hiscore.sav: in the current directory, or with\n"
      "--user-data in $XDG_DATA_HOME/beatrecall (~/.local/share/beatrecall when\n"
      "XDG_DATA_HOME is not set), or with --data-dir in DIR; a missing folder is\n"
      "made, open to its owner only.\n\n"
      "The environment variable BEATRECALL_SOUNDFONT names a SoundFont as --soundfont\n"
      "does; the option wins. Without either the game takes FluidSynth's default\n"
      "SoundFont, else one from /usr/share/sounds/sf2 or /usr/share/sounds/sf3.\n";
  return text;
}

// The std::string comes first because + cannot join two plain character literals.
std::string VersionText() { return std::string("beatrecall ") + BR_VERSION + "\n"; }

}  // namespace br
