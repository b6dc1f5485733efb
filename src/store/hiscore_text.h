// The text of the best list file, apart from any file: what a save writes and
// how the bytes of a file are read back into the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>


namespace br {

struct HiScoreTable;

// Eighteen fields of at most 35 characters with CR LF after every third fill
// 666 bytes; a load never reads more than this from a file.
inline constexpr size_t kHiScoreReadLimit = 1024;

// Six lines of three fields, CR LF ends: each mode's scores, then its levels.
std::string HiScoreText(const HiScoreTable& t);

// Sets all eighteen entries from the text, field by field. Takes any bytes:
// a field that does not decode, and every field missing at the end, reads 0.
void LoadHiScoresFromBytes(HiScoreTable& t, std::string_view text);

// How many of the eighteen fields the text holds decode (the rest read 0).
size_t DecodedFieldCount(std::string_view text);
inline constexpr size_t kHiScoreFieldCount = 18;

}  // namespace br
