/*
 * Works out where the best-list file goes and makes its folder. PrepareHiScoreFile picks the
 * folder, asking UserDataFolder and HomeFolder where the user's own one is wanted, then hands it
 * to MakeFolder. Trouble travels back as text, with an empty string for success, so a failure
 * still yields a path.
 */
#include "app/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/hiscore_file.h"

namespace br {
namespace {

std::string HomeFolder(const char* home) {
  if (home != nullptr && home[0] == '/') return home;
  // The strings in entry point into this buffer, so pw_dir must be copied into the returned string
  // before the buffer goes.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// mkdir -p, each new folder open to its owner only; existing ones keep their mode.
std::string MakeFolder(const std::string& folder) {
  // The search starts at index 1, past a leading slash, so mkdir is not handed an empty name:
  // "/a/b" makes "/a", then "/a/b".
  size_t at = 0;
  do {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return part + " (" + std::strerror(errno) + ")";
  } while (at != std::string::npos);
  // EEXIST also comes back when a plain file has the name, so only this check proves that the path
  // ends in a folder.
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0) return folder + " (" + std::strerror(errno) + ")";
  if (!S_ISDIR(st.st_mode)) return folder + " (not a folder)";
  return {};
}

}  // namespace

std::string UserDataFolder(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/')
    return std::string(xdg_data_home) + "/beatrecall";
  const std::string h = HomeFolder(home);
  if (h.empty()) return {};
  return h + (h.back() == '/' ? "" : "/") + ".local/share/beatrecall";
}

HiScoreFilePlace PrepareHiScoreFile(const Options& options) {
  std::string folder;
  switch (options.data_folder) {
    case DataFolder::Current:
      return {kHiScoreFileName, {}};
    case DataFolder::UserData:
      folder = UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
      if (folder.empty())
        return {kHiScoreFileName, "no home folder (HOME) for the user's data; using the current directory"};
      break;
    case DataFolder::Named:
      folder = options.data_dir;
      break;
  }
  const std::string path = folder + (folder.back() == '/' ? "" : "/") + kHiScoreFileName;
  const std::string problem = MakeFolder(folder);
  if (problem.empty()) return {path, {}};
  return {path, "cannot make the best list's folder " + problem + "; games will not be saved"};
}

}  // namespace br
