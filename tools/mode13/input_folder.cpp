/*
 * Makes a uniquely named temporary folder, moves the whole process into it, and undoes both on
 * destruction. Relative paths resolve inside it while the object lives, so the user's paths must
 * be read before or joined to previous().
 */
#include "tools/mode13/input_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace mode13 {

namespace {
std::filesystem::path temporary_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}
}  // namespace

InputFolder::InputFolder() {
  std::error_code error;
  previous_ = std::filesystem::current_path(error);
  if (error) throw std::runtime_error("cannot tell the current folder: " + error.message());
  std::string name = (temporary_root() / "mode13-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the name.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data()))  // mode 0700
    throw std::runtime_error("cannot make a folder for the effects' files in " + temporary_root().string() +
                             ": " + std::strerror(errno));
  path_ = buffer.data();
  if (::chdir(path_.c_str()) != 0) {
    // Taken at once, because remove_all may change errno. The folder is removed here since the
    // destructor does not run when the constructor throws.
    const std::string why = std::strerror(errno);
    std::filesystem::remove_all(path_, error);
    throw std::runtime_error("cannot enter " + path_.string() + ": " + why);
  }
}

InputFolder::~InputFolder() {
  // Back first, so that nothing is left inside a folder that is gone.
  if (::chdir(previous_.c_str()) != 0 && ::chdir("/") != 0) {
  }
  // With an error code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void InputFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush brings out errors from buffered bytes while they can still be reported.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
}

}  // namespace mode13
