// One way to read a command line, for the game and the replay runner alike:
// a table of rows, each an option with its --help line and the function
// that takes its value.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace br {

// One row of a program's table; T is what its options fill in.
template <typename T>
struct CommandLineRow {
  const char* name;        // "--scale"
  const char* short_name;  // "-h", or null
  const char* value;       // what the value is called in --help ("N|auto"); null for a flag
  const char* summary;     // one line for --help
  // Takes the value into the options; an empty result, or why the value is bad.
  std::string (*take)(T& options, std::string_view value);
  // The usage line puts it in one bracket with the next row: the two
  // exclude each other.
  bool or_next = false;
};

// How a program reads the words that are not options, and a repeated option.
struct CommandLineRules {
  // Where the other words go; null: none is allowed.
  std::vector<std::string_view>* operands = nullptr;
  // A second --trace is refused, not the later one taken.
  bool once = false;
};

// "--name value" and "--name=value" both work. Returns the error, empty
// when the command line is good; `given` (one flag a row) says which rows
// were given.
template <typename T>
std::string ReadCommandLine(std::span<const CommandLineRow<T>> table,
                            std::span<const std::string_view> args, const CommandLineRules& rules,
                            T& options, std::vector<bool>& given) {
  given.assign(table.size(), false);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    const size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    // A lone "-" is a file name where there are operands.
    const bool option = word.starts_with("-") && (word.size() > 1 || rules.operands == nullptr);
    const CommandLineRow<T>* row = nullptr;
    if (option)
      for (const CommandLineRow<T>& r : table)
        if (name == r.name || (r.short_name != nullptr && name == r.short_name)) row = &r;
    if (row == nullptr) {
      if (option) return "unknown option '" + std::string(name) + "'";
      if (rules.operands == nullptr) return "unexpected argument '" + std::string(word) + "'";
      rules.operands->push_back(word);
      continue;
    }
    const size_t at = static_cast<size_t>(row - table.data());
    if (rules.once && given[at]) return std::string(row->name) + " given twice";
    given[at] = true;
    std::string_view value;
    if (row->value == nullptr) {
      if (equals != std::string_view::npos) return std::string(row->name) + " takes no value";
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      value = args[++i];
    } else {
      return std::string(row->name) + " needs a value (" + row->value + ")";
    }
    if (row->value != nullptr && value.empty())
      return std::string(row->name) + " needs a value (" + row->value + "), not an empty one";
    std::string error = row->take(options, value);
    if (!error.empty()) return error;
  }
  return {};
}

// "-h, --help", "--scale N|auto": how --help names a row.
template <typename T>
std::string CommandLineLeftColumn(const CommandLineRow<T>& row) {
  std::string left = row.short_name != nullptr ? std::string(row.short_name) + ", " : "";
  left += row.name;
  if (row.value != nullptr) left += std::string(" ") + row.value;
  return left;
}

// The rows' lines for --help, their summaries in one column.
template <typename T>
std::string CommandLineHelp(std::span<const CommandLineRow<T>> table) {
  size_t width = 0;
  for (const CommandLineRow<T>& row : table) width = std::max(width, CommandLineLeftColumn(row).size());
  std::string text;
  for (const CommandLineRow<T>& row : table) {
    const std::string left = CommandLineLeftColumn(row);
    text += "  " + left + std::string(width + 2 - left.size(), ' ') + row.summary + "\n";
  }
  return text;
}

}  // namespace br
