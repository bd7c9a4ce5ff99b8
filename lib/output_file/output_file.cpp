#include "lib/output_file/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace output_file {

namespace {
constexpr int kMaxLinkHops = 40;  // the kernel's own limit for one path
// The temporary is ".partial-" and 12 letters or digits: 21 characters
// whatever the target's name, so any name that fits alone fits beside it.
constexpr const char* kTemporaryPrefix = ".partial-";
constexpr int kRandomLength = 12;
constexpr int kCreateAttempts = 100;

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the symlink at path points; false with errno set when it cannot be read.
bool read_link(const std::string& path, std::string& target) {
  std::vector<char> buffer(PATH_MAX);
  ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) == buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

// Random letters and digits for the temporary's name. The kernel's random
// source almost never fails; if it does, the clock and a counter still make
// names that differ, and the exclusive create keeps them safe.
std::string random_part() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[kRandomLength];
  if (::getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(
                          std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter;
    for (unsigned char& byte : raw) {  // splitmix64 steps
      x += 0x9E3779B97F4A7C15u;
      std::uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
      byte = static_cast<unsigned char>((z ^ (z >> 27)) >> 56);
    }
  }
  std::string text;
  for (unsigned char byte : raw) text += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return text;
}

const char* kind_of(mode_t mode) {
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}
}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    fail(ENOENT);  // as open("") says
    return;
  }
  if (path_ == "-") {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) fail(errno);
    return;
  }
  // What the name leads to, through any links (the kernel's own /proc links
  // such as /dev/stdout included).
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      open_new(path_);
      return;
    }
    fail(errno);
  } else if (S_ISREG(st.st_mode)) {
    open_replacing(path_);
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    open_directly(path_);
  } else if (S_ISDIR(st.st_mode)) {
    fail(EISDIR);
  } else {
    fail(std::string(kind_of(st.st_mode)) +
         " (only regular files, FIFOs and character devices are written)");
  }
}

void OutputFile::open_replacing(const std::string& path) {
  // The file itself is replaced, beside it: links on the way stay links.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) {
    fail(errno);
    return;
  }
  open_temporary(real.get());
}

bool creation_target(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string next;
    if (hops == kMaxLinkHops) errno = ELOOP;
    if (hops == kMaxLinkHops || !read_link(target, next)) return false;
    target = next.starts_with('/') ? next : folder_of(target) + "/" + next;
  }
}

void OutputFile::open_new(const std::string& path) {
  // A name not there yet, or a link to one: the file is made where the
  // last link points, as a plain create would make it.
  std::string target;
  if (!creation_target(path, target)) {
    fail(errno);
    return;
  }
  open_temporary(target);
}

void OutputFile::open_directly(const std::string& path) {
  // Opening a FIFO waits for its reader, as any writer's open does.
  fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    fail(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
    fail("it changed while it was being opened");
}

void OutputFile::open_temporary(const std::string& target) {
  leaf_ = leaf_of(target);
  if (leaf_.empty() || leaf_ == "." || leaf_ == "..") {
    fail(EISDIR);
    return;
  }
  // O_PATH: a folder we may write in but not list still takes the file.
  dir_fd_ = ::open(folder_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) {
    fail(errno);
    return;
  }
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = kTemporaryPrefix + random_part();
    // O_EXCL: never an existing file, never through a symlink.
    fd_ = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      return;
    }
    if (errno != EEXIST) break;
  }
  fail(errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty() && !committed_) ::unlinkat(dir_fd_, temporary_.c_str(), 0);
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

bool OutputFile::fail(int err) { return fail(std::string(std::strerror(err))); }

bool OutputFile::fail(const std::string& why) {
  if (error_.empty()) error_ = "cannot write " + path_ + ": " + why;
  return false;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (!ok()) return false;
  if (finished_) return fail("written after it was finished");
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::finish() {
  if (!ok()) return false;
  if (finished_) return true;
  finished_ = true;
  int fd = std::exchange(fd_, -1);
  // A pipe or a device has nothing to sync; a file must be on disk before
  // its name moves onto it.
  if (!temporary_.empty() && ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  if (::close(fd) != 0 && errno != EINTR) return fail(errno);
  return true;
}

bool OutputFile::commit() {
  if (committed_) return ok();
  if (!finish()) return false;
  if (!temporary_.empty()) {
    if (::renameat(dir_fd_, temporary_.c_str(), dir_fd_, leaf_.c_str()) != 0) return fail(errno);
    // The rename itself reaches the disk with the folder; the data already has.
    int folder = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  committed_ = true;
  return true;
}

void OutputFile::withdraw() {
  if (!committed_ || temporary_.empty()) return;
  ::unlinkat(dir_fd_, leaf_.c_str(), 0);
  temporary_.clear();  // nothing of ours is left under either name
}

std::string write_files_together(std::span<const FileContents> files) {
  std::vector<std::unique_ptr<OutputFile>> opened;
  for (const FileContents& contents : files) {
    OutputFile& file = *opened.emplace_back(std::make_unique<OutputFile>(contents.path));
    if (!file.write(contents.bytes) || !file.finish()) return file.error();
  }
  for (std::size_t i = 0; i < opened.size(); ++i)
    if (!opened[i]->commit()) {
      for (std::size_t j = 0; j < i; ++j) opened[j]->withdraw();
      return opened[i]->error();
    }
  return {};
}

std::string write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  const FileContents one[] = {{path, bytes}};
  return write_files_together(one);
}

std::string hidden_name(const std::string& folder, const std::string& extension) {
  return folder + "/" + kTemporaryPrefix + random_part() + extension;
}

int first_free_number(const std::function<std::string(int)>& name, int first, int last) {
  for (int n = first; n <= last; ++n) {
    struct stat st {};
    if (::lstat(name(n).c_str(), &st) != 0 && errno == ENOENT) return n;
  }
  return 0;
}

namespace {
// Renames from to to unless something stands under to: false with errno
// EEXIST when it does. Where the filesystem has no such rename, a hard link
// (which never replaces either) and an unlink do the same.
bool rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

void sync_folder_of(const std::string& path) {
  int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}
}  // namespace

std::string claim_first_free(const std::string& written, const std::function<std::string(int)>& name,
                             int first, int last, std::string& why) {
  for (int n = first; n <= last; ++n) {
    std::string candidate = name(n);
    if (rename_without_replacing(written, candidate)) {
      sync_folder_of(candidate);
      return candidate;
    }
    if (errno != EEXIST) {
      why = "cannot write " + candidate + ": " + std::strerror(errno);
      ::unlink(written.c_str());
      return {};
    }
  }
  why = "cannot write " + name(last) + ": every name from " + name(first) + " on is taken";
  ::unlink(written.c_str());
  return {};
}

bool is_standard_output(const std::string& path) {
  if (path == "-") return true;
  struct stat out {}, named {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &named) == 0 &&
         out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

}  // namespace output_file
