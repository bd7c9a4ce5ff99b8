#include "lib/output_file/colliding_files.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "lib/output_file/output_file.h"

namespace output_file {

namespace {

// Which file a name stands for: its inode where it exists, else the path it
// would be created at.
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  friend bool operator==(const Identity&, const Identity&) = default;
};

bool is_null_device(const struct stat& st) { return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3); }

// nullopt for what cannot collide (the null device, a closed standard output).
std::optional<Identity> identity(const std::string& path) {
  struct stat st {};
  bool found = path == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(path.c_str(), &st) == 0;
  if (found) {
    if (is_null_device(st)) return std::nullopt;
    return Identity{true, st.st_dev, st.st_ino, {}};
  }
  if (path == "-") return std::nullopt;
  // Not there yet: the folder it would be made in, resolved, and its name.
  std::string target;
  std::filesystem::path name = creation_target(path, target) ? target : path;
  std::filesystem::path folder = name.parent_path().empty() ? "." : name.parent_path();
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) != nullptr)
    return Identity{false, 0, 0, (std::filesystem::path(resolved) / name.filename()).string()};
  return Identity{false, 0, 0, std::filesystem::absolute(name).lexically_normal().string()};
}

std::string named(const NamedFile& file) { return file.what.empty() ? file.path : file.what + " " + file.path; }

}  // namespace

std::string colliding_files(std::span<const NamedFile> outputs, std::span<const NamedFile> inputs) {
  if (outputs.empty()) return {};
  std::vector<std::optional<Identity>> written;
  for (const NamedFile& output : outputs) {
    std::optional<Identity> id = identity(output.path);
    for (std::size_t i = 0; id && i < written.size(); ++i)
      if (written[i] == id) return named(outputs[i]) + " and " + named(output) + " are the same file";
    written.push_back(id);
  }
  for (const NamedFile& input : inputs) {
    std::optional<Identity> id = identity(input.path);
    for (std::size_t i = 0; id && i < written.size(); ++i)
      if (written[i] == id) return named(outputs[i]) + " would overwrite " + named(input);
  }
  return {};
}

}  // namespace output_file
