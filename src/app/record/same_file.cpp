#include "app/record/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/line_text.h"

namespace br {
namespace {

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // an output yet to be made: its name in the folder (dev, ino)

  bool operator==(const Identity&) const = default;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file the path leads to; none for a character device, a socket, or a
// path whose folder is not there (opening it will fail and say why).
std::optional<Identity> Identify(std::string path) {
  // As many links as the kernel follows.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      if (S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)) return std::nullopt;
      return Identity{st.st_dev, st.st_ino, {}};
    }
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // A dangling link: writing it makes the file it names.
      std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
      const ssize_t n = readlink(path.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
      target.resize(static_cast<size_t>(n));
      path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
      continue;
    }
    struct stat folder {};
    if (stat(FolderOf(path).c_str(), &folder) != 0) return std::nullopt;
    const size_t slash = path.find_last_of('/');
    return Identity{folder.st_dev, folder.st_ino,
                    slash == std::string::npos ? path : path.substr(slash + 1)};
  }
  return std::nullopt;
}

std::string Named(const NamedFile& f) {
  std::string text = std::string(f.role) + " ";
  if (f.shown != nullptr) return text + f.shown;
  return text.append(1, '\'').append(LineText(f.path)).append(1, '\'');
}

std::string Clash(const NamedFile& output, const NamedFile& other) {
  return Named(output) + " and " + Named(other) + " are one file; nothing was written";
}

}  // namespace

std::string SameFileClash(const std::vector<NamedFile>& outputs,
                          const std::vector<NamedFile>& inputs) {
  std::vector<std::optional<Identity>> out_ids;
  for (const NamedFile& f : outputs) out_ids.push_back(f.path.empty() ? std::nullopt : Identify(f.path));
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!out_ids[i]) continue;
    for (size_t j = i + 1; j < outputs.size(); ++j)
      if (out_ids[j] && *out_ids[i] == *out_ids[j]) return Clash(outputs[i], outputs[j]);
    for (const NamedFile& in : inputs) {
      if (in.path.empty()) continue;
      const std::optional<Identity> id = Identify(in.path);
      if (id && *id == *out_ids[i]) return Clash(outputs[i], in);
    }
  }
  return {};
}

}  // namespace br
