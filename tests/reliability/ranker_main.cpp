// A game that saves over and over while another one saves in the same folder:
// every save ranks one new result into whatever the file holds, through the
// game's own composer, as a game-over save does when the file has changed.
//   reliability_ranker DIR MODE SAVES
// Starts when a byte arrives on standard input, so that two start together.
// Prints one line a save: the list it read, then the list it wrote, each as
// its eighteen numbers ("-" for no file).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/hiscore_file.h"
#include "store/hiscore_save.h"
#include "store/hiscore_table.h"
#include "store/hiscore_text.h"

namespace {

std::string Numbers(const br::HiScoreFileRead& file) {
  if (file.status != br::HiScoreFileRead::Status::Read) return "-";
  br::HiScoreTable t;
  br::LoadHiScoresFromBytes(t, file.bytes);
  std::string out;
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r)
      out += std::to_string(t.HiScore[m][r]) + "/" + std::to_string(t.HiLevel[m][r]) + ",";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: reliability_ranker DIR MODE SAVES\n");
    return 2;
  }
  const auto mode = static_cast<uint8_t>(std::atoi(argv[2]));
  const int saves = std::atoi(argv[3]);
  char go = 0;
  if (read(0, &go, 1) != 1) return 2;

  for (int k = 1; k <= saves; ++k) {
    br::HiScoreTable hi;
    // As if this game last saw the file long ago: each save is a merge.
    hi.HiScoreFileSeen.status = br::HiScoreFileRead::Status::Unreadable;
    hi.UnsavedResults = {{mode, k, k}};
    std::string line;
    const bool saved = br::SaveHiScoreFileAt(br::kHiScoreFileName, [&](const br::HiScoreFileRead& current) {
      const std::string text = br::ComposeHiScoreText(hi, current);
      line = Numbers(current) + " " + Numbers({br::HiScoreFileRead::Status::Read, text, {}});
      return text;
    });
    if (!saved) return 1;
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
