// Saves the best list over and over, alternating two tables, until killed.
//   reliability_saver DIR
// Writes one byte to standard output once the first save is in place.
#include <unistd.h>

#include <cstdio>

#include "saver_tables.h"
#include "store/hiscore_file.h"

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: reliability_saver DIR\n");
    return 2;
  }
  const br::HiScoreTable tables[2] = {br::reliability::SaverTable(0), br::reliability::SaverTable(1)};
  for (unsigned long i = 0;; ++i) {
    if (!br::SaveHiScores(tables[i % 2])) return 1;
    if (i == 0 && write(1, "r", 1) != 1) return 1;
  }
}
