// Any bytes at all as "hiscore.sav": the load must leave all eighteen entries
// at 0 or more, and whatever it read must save and read back unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/hiscore_file.h"
#include "store/hiscore_table.h"
#include "store/hiscore_text.h"

namespace {

using br::HiScoreTable;

// An entry the load forgot to set would keep this and be caught below.
void FillNegative(HiScoreTable& t) {
  for (auto& row : t.HiScore)
    for (int32_t& v : row) v = -1;
  for (auto& row : t.HiLevel)
    for (int32_t& v : row) v = -1;
}

void RequireNoNegative(const HiScoreTable& t, const char* how) {
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r)
      if (t.HiScore[m][r] < 0 || t.HiLevel[m][r] < 0) {
        std::fprintf(stderr, "%s: entry [%d][%d] reads %d / %d, below 0\n", how, m, r,
                     t.HiScore[m][r], t.HiLevel[m][r]);
        std::abort();
      }
}

void RequireSameTable(const HiScoreTable& a, const HiScoreTable& b, const char* how) {
  for (int m = 0; m < 3; ++m)
    for (int r = 0; r < 3; ++r)
      if (a.HiScore[m][r] != b.HiScore[m][r] || a.HiLevel[m][r] != b.HiLevel[m][r]) {
        std::fprintf(stderr, "%s: entry [%d][%d] changed from %d / %d to %d / %d\n", how, m, r,
                     a.HiScore[m][r], a.HiLevel[m][r], b.HiScore[m][r], b.HiLevel[m][r]);
        std::abort();
      }
}

// The bytes go through the real file load: a memory file reached by path,
// so no disk is touched per input.
struct MemoryFile {
  int fd = -1;
  std::string path;
};

const MemoryFile& TheMemoryFile() {
  static const MemoryFile file = [] {
    MemoryFile f;
    f.fd = memfd_create("hiscore.sav", 0);
    if (f.fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    f.path = "/proc/self/fd/" + std::to_string(f.fd);
    return f;
  }();
  return file;
}

const std::string& PutInMemoryFile(const uint8_t* data, size_t size) {
  const MemoryFile& f = TheMemoryFile();
  if (ftruncate(f.fd, 0) != 0 ||
      (size > 0 && pwrite(f.fd, data, size, 0) != static_cast<ssize_t>(size))) {
    std::perror("memory file");
    std::abort();
  }
  return f.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  HiScoreTable from_file;
  FillNegative(from_file);
  br::LoadHiScores(from_file, PutInMemoryFile(data, size));
  RequireNoNegative(from_file, "LoadHiScores");

  HiScoreTable from_bytes;
  FillNegative(from_bytes);
  br::LoadHiScoresFromBytes(from_bytes, bytes);
  RequireNoNegative(from_bytes, "LoadHiScoresFromBytes");
  // The file load reads a bounded prefix; within it both must agree.
  if (size <= br::kHiScoreReadLimit) RequireSameTable(from_bytes, from_file, "file and bytes");

  // A save of what was read gives it back, and saving again gives the same text.
  const std::string saved = br::HiScoreText(from_file);
  HiScoreTable reread;
  FillNegative(reread);
  br::LoadHiScoresFromBytes(reread, saved);
  RequireSameTable(from_file, reread, "save and reload");
  if (br::HiScoreText(reread) != saved) {
    std::fprintf(stderr, "a second save wrote other bytes\n");
    std::abort();
  }
  return 0;
}
