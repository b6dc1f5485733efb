// Outputs that are one file with another output or with a file the program
// reads: found by device and inode after the links are followed, before
// anything is opened for writing.
#pragma once

#include <string>
#include <vector>

namespace br {

struct NamedFile {
  const char* role;  // "the trace", "the best list"
  std::string path;  // empty: not given, never compared
  const char* shown = nullptr;  // how the line names it instead of the path
};

// The one line that says which output meets which file, or empty when every
// output is a file of its own. Outputs meet each other and the inputs;
// inputs may share a file. Terminals, /dev/null and other character devices
// are no file to clash on; an output not made yet is named by its folder's
// inode and its name, so "x", "./x" and a dangling link to x are one.
std::string SameFileClash(const std::vector<NamedFile>& outputs,
                          const std::vector<NamedFile>& inputs);

}  // namespace br
