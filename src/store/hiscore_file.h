// The best list on disk: "hiscore.sav", eighteen fields of scrambled binary digits.
#pragma once

#include <string>
#include <string_view>

#include "store/hiscore_table.h"

namespace br {

inline constexpr const char* kHiScoreFileName = "hiscore.sav";

// The title screen's read (through the platform); a list with fields that
// do not decode is reported in one line on stderr. Missing when no ordinary file stands at the name
// (nothing there, a dangling link, a directory, a FIFO); Read with the first
// kHiScoreReadLimit bytes; Unreadable when a file is there but cannot be
// read, or the link to it is not followed, the reason naming the file.
HiScoreFileRead ReadHiScoreFileAt(const std::string& path);

// The game-over save (through the platform). Under the lock of the folder
// that the links lead to once it holds it, it reads the file again as
// ReadHiScoreFileAt does and writes compose(what it read) in its place, through
// a link to the file the link names. It refuses, leaving the file alone,
// while the file cannot be read, when something other than an ordinary file
// stands there, and when this user could not write the file in place. The
// new file keeps the old one's permission bits and is complete or absent at
// every moment; a temporary that an earlier, killed save left beside it is
// removed. On failure one line on stderr says why and the result is false.
bool SaveHiScoreFileAt(const std::string& path, const HiScoreComposer& compose);

// One line on stderr when some or all of the fields of the list's bytes do
// not decode, naming where they were read ("hiscore.sav"); none otherwise.
// The title's read says so for the file, and the page for its storage.
void SayWhatDoesNotDecode(const std::string& name, std::string_view bytes);

// The game reads and saves through its platform, with the two above; the
// three below, by the same rules, are how the tests and the reliability
// programs seed, load and look for a best list on disk.

// The table itself, by the same rules: the save writes the table whatever the
// file held.
bool SaveHiScores(const HiScoreTable& t, const std::string& path = kHiScoreFileName);

// Replaces the eighteen entries from the file when it can be read; bounded
// however large or damaged the file is, and every entry ends 0 or more.
void LoadHiScores(HiScoreTable& t, const std::string& path = kHiScoreFileName);

// True only for an ordinary file of that name.
bool HiScoreFileExists(const std::string& path = kHiScoreFileName);

}  // namespace br
