// Opening the game's journal and trace and the runner's trace: a FIFO among
// them must not hang the program in open() before its window or its run.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace br {

// How long a FIFO may go without a reader before the program gives up.
inline constexpr std::chrono::seconds kFifoReaderWait{3};

struct OutputFile {
  std::FILE* file = nullptr;  // null: could not be opened, see why
  std::string why;
};

// Creates or empties the file at path for writing, as fopen "wb" does, but
// never blocks: a FIFO with no reader is waited for at most kFifoReaderWait,
// with one line on stderr ("PROGRAM: the WHAT 'PATH' is a FIFO with no
// reader; ...") while it waits. Once open, writes block as usual.
OutputFile OpenOutputFile(const std::string& path, std::string_view program,
                          std::string_view what);

}  // namespace br
