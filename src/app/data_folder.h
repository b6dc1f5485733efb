// Where the best list lives: the current directory, the user's data folder of
// the XDG base directories, or a folder named on the command line.
#pragma once

#include <string>

#include "app/options.h"

namespace br {

// $XDG_DATA_HOME/beatrecall; ~/.local/share/beatrecall when XDG_DATA_HOME is
// unset, empty or relative (the XDG rules ignore a relative one). Empty when
// neither it nor a home folder is known.
std::string UserDataFolder(const char* xdg_data_home, const char* home);

struct HiScoreFilePlace {
  std::string path;     // the best-list file the platform reads and saves
  std::string problem;  // why its folder cannot be used; empty when it can
};

// The best-list file for the options, its folder made (mode 0700, and any
// missing parent too) when missing. A folder that cannot be made leaves the
// path as it is, so every save fails and says so, rather than the list moving
// somewhere the player did not ask for. Only where no home folder is known
// at all does the list stay in the current directory, and problem says so.
HiScoreFilePlace PrepareHiScoreFile(const Options& options);

}  // namespace br
