/*
 * Claims a name by creating an empty file under it and remembering that file's device and inode.
 * Filling or giving up the name first checks that the same file, still empty, stands there.
 */
#include "recording/held_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/output_file/output_file.h"

namespace recording {

std::optional<HeldName> HeldName::first_free(const std::function<std::string(int)>& name, int first, int last,
                                             std::string& why) {
  // A result of 0 ends the search. If 7 is lost to another process between the look and the open,
  // the search resumes at 8.
  for (int n = first; (n = output_file::first_free_number(name, n, last)) != 0; ++n) {
    HeldName held{name(n), n};
    int fd = ::open(held.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // taken since we looked: by another window, say
      why = "cannot write " + held.path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    held.device = st.st_dev;
    held.inode = st.st_ino;
    return held;
  }
  why = "cannot write " + name(last) + ": every name from " + name(first) + " on is taken";
  return std::nullopt;
}

bool HeldName::still_ours() const {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link put under the name never counts as ours.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode &&
         st.st_size == 0;
}

bool HeldName::fill_with(const std::string& written) const {
  // rename replaces the empty file in one step, but fails across file systems.
  if (!still_ours() || ::rename(written.c_str(), path.c_str()) != 0) return false;
  // The new name lasts through a power cut, as any claimed name does.
  std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void HeldName::give_up() const {
  if (still_ours()) ::unlink(path.c_str());
}

}  // namespace recording
