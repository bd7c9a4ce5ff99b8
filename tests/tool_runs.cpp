#include "tool_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

std::string tool_path(const std::string& name) { return std::string(MODE13_BINARY_DIR) + "/bin/" + name; }

// A path that cannot be opened reads as empty; wait depends on this when standard output went
// elsewhere.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_file(const fs::path& path, const std::string& text) {
  // Replaces what the file held. The temporary stream closes at the end of the statement, so the
  // text is on file when the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

ChildResult run_tool_in_memory(const std::string& tool, const std::vector<std::string>& args, const fs::path& dir,
                              long kib) {
  std::vector<std::string> words = {"-c", "ulimit -v \"$0\" && exec \"$@\"", std::to_string(kib), tool};
  words.insert(words.end(), args.begin(), args.end());
  return run_tool("sh", words, dir);
}

std::string make_fifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0666) != 0) return std::string("mkfifo: ") + std::strerror(errno);
  return {};
}

std::string make_socket(const fs::path& path) {
  // A socket's path must fit sun_path (108 bytes): bind by the short name in its folder.
  fs::path previous = fs::current_path();
  fs::current_path(path.parent_path());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.filename().c_str());
  int bound = fd < 0 ? -1 : ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The reason is taken before close, which could change errno.
  std::string why = bound == 0 ? "" : std::string("socket: ") + std::strerror(errno);
  // Closing the descriptor leaves the socket's name in the folder, which is what the cases need.
  if (fd >= 0) ::close(fd);
  fs::current_path(previous);
  return why;
}

std::string make_device(const fs::path& path, char type, unsigned major, unsigned minor) {
  // Any type other than 'b' makes a character device.
  mode_t kind = type == 'b' ? S_IFBLK : S_IFCHR;
  if (::mknod(path.c_str(), kind | 0666, makedev(major, minor)) != 0)
    return std::string("mknod needs root: ") + std::strerror(errno);
  // Making a node can succeed where opening it is refused, for example on a file system mounted
  // with nodev. A character device is therefore opened once, and removed again if that fails.
  if (type == 'c') {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      std::string why = std::string("device nodes cannot be opened here: ") + std::strerror(errno);
      fs::remove(path);
      return why;
    }
    ::close(fd);
  }
  return {};
}

std::string devices_unavailable(const fs::path& dir) {
  fs::path probe = dir / ".device-probe";
  // Tries a real node in this very folder, because the answer depends on its file system as well
  // as on the user. An empty string means that device cases can run here.
  std::string why = make_device(probe, 'c', 1, 3);
  fs::remove(probe);
  return why;
}

namespace {
// One entry of a folder as far as a case can change it.
struct Entry {
  char type = '?';   // f d l p c b s
  mode_t mode = 0;   // permission bits
  std::string data;  // file contents, link target, or device number
  // Compares type, mode and data. Owner and times are not recorded, so a file rewritten with the
  // same bytes counts as unchanged.
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot(const fs::path& dir) {
  Snapshot entries;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    // lstat describes a link itself, not what it points to.
    struct stat st {};
    if (::lstat(item.path().c_str(), &st) != 0) continue;
    Entry e;
    e.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
      e.type = 'f';
      // Contents are read for regular files only; opening a FIFO here could wait for a writer.
      auto bytes = file_bytes(item.path());
      e.data.assign(bytes.begin(), bytes.end());
    } else if (S_ISDIR(st.st_mode)) {
      e.type = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      e.type = 'l';
      e.data = fs::read_symlink(item.path()).string();
    } else if (S_ISFIFO(st.st_mode)) {
      e.type = 'p';
    } else if (S_ISSOCK(st.st_mode)) {
      e.type = 's';
    } else {
      e.type = S_ISCHR(st.st_mode) ? 'c' : 'b';
      e.data = std::to_string(st.st_rdev);
    }
    entries[item.path().lexically_relative(dir).string()] = e;  // not through links
  }
  return entries;
}

std::string describe(const Snapshot& s, const std::string& name) {
  auto it = s.find(name);
  if (it == s.end()) return "nothing";
  std::ostringstream text;
  // The mode is printed in octal, as in 644; the switch back to decimal is for the size after it.
  text << "type " << it->second.type << ", mode " << std::oct << it->second.mode << std::dec << ", "
       << it->second.data.size() << " bytes of data";
  return text.str();
}

std::string shown(const std::string& bytes) {
  // Text is quoted in the message; with a single byte outside plain ASCII and newline, only the
  // size is given.
  bool printable = std::all_of(bytes.begin(), bytes.end(),
                               [](char c) { return c == '\n' || (c >= ' ' && c < 127); });
  return printable ? "\"" + bytes + "\"" : std::to_string(bytes.size()) + " bytes";
}

// Everything a FIFO's reader can take now (the writer has ended).
std::vector<std::uint8_t> drain(int fd) {
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[65536];
  // The descriptor does not block: read gives 0 when the pipe is empty and has no writer, or an
  // error when a writer remains. Either one ends the loop.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.insert(got.end(), buffer, buffer + n);
  return got;
}
}  // namespace

void check_output_case(const std::string& tool, const OutputCase& c, const fs::path& dir) {
  SCOPED_TRACE("case: " + c.name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  c.prepare(dir);
  // Each FIFO gets its reader first, with room for all the tool writes, so
  // the tool neither waits for a reader nor for the pipe to empty.
  std::map<std::string, int> readers;
  for (const std::string& name : c.fifos) {
    ASSERT_EQ(make_fifo(dir / name), "");
    int fd = ::open((dir / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    readers[name] = fd;
  }
  const Snapshot before = snapshot(dir);
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ChildOptions options;
  if (!c.stdout_to.empty()) options.stdout_to = dir / c.stdout_to;
  ChildResult result = Child(argv, dir, options).wait();
  std::map<std::string, std::vector<std::uint8_t>> received;
  for (auto [name, fd] : readers) {
    received[name] = drain(fd);
    ::close(fd);
  }
  const Snapshot after = snapshot(dir);

  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.err, c.err);
  EXPECT_TRUE(result.out == c.out) << "standard output: " << shown(result.out) << ", expected "
                                   << shown(c.out);

  mode_t mask = ::umask(0);
  ::umask(mask);
  std::set<std::string> names;
  for (const auto* s : {&before, &after})
    for (const auto& [name, entry] : *s) names.insert(name);
  for (const auto& [name, leaves] : c.leaves) names.insert(name);
  for (const std::string& name : names) {
    auto it = c.leaves.find(name);
    Leaves::Kind kind = it == c.leaves.end() ? Leaves::Kind::unchanged : it->second.kind;
    bool was = before.count(name) != 0, is = after.count(name) != 0;
    switch (kind) {
      case Leaves::Kind::absent:
        EXPECT_FALSE(is) << name << " is left: " << describe(after, name);
        break;
      case Leaves::Kind::unchanged:
        EXPECT_TRUE(was == is && (!was || before.at(name) == after.at(name)))
            << name << " changed from " << describe(before, name) << " to " << describe(after, name);
        break;
      case Leaves::Kind::bytes:
        if (readers.count(name)) {
          EXPECT_TRUE(received[name] == it->second.data)
              << name << " delivered " << received[name].size() << " bytes, expected "
              << it->second.data.size();
          EXPECT_TRUE(is && before.at(name) == after.at(name)) << name << " is no longer the FIFO";
        } else {
          ASSERT_TRUE(is) << name << " was not written";
          const Entry& e = after.at(name);
          EXPECT_EQ(e.type, 'f') << name;
          EXPECT_EQ(e.mode, 0666 & ~mask) << name;
          EXPECT_TRUE(std::vector<std::uint8_t>(e.data.begin(), e.data.end()) == it->second.data)
              << name << " holds " << e.data.size() << " bytes, expected " << it->second.data.size();
        }
        break;
    }
  }
}

void check_output_cases(const std::string& tool, const std::vector<OutputCase>& cases, const fs::path& dir) {
  // Each case has its own folder, case0, case1 and so on, so one case's files cannot affect
  // another.
  for (std::size_t i = 0; i < cases.size(); ++i)
    check_output_case(tool, cases[i], dir / ("case" + std::to_string(i)));
}

std::function<void(const fs::path&)> device_at(std::string name, char type, unsigned major, unsigned minor) {
  // Captures by value, because the function is called after the arguments are gone.
  return [=](const fs::path& dir) {
    fs::create_directories((dir / name).parent_path());
    ASSERT_EQ(make_device(dir / name, type, major, minor), "");
  };
}

std::function<void(const fs::path&)> link_to_file(std::string name, std::string target) {
  return [=](const fs::path& dir) {
    // A relative link target is resolved from the link's own folder: name a/link with target
    // b/file makes a/b/file.
    fs::path link = dir / name, file = link.parent_path() / target;
    fs::create_directories(file.parent_path());
    put_file(file, "old");
    fs::create_symlink(target, link);
  };
}

std::optional<SmallDiskRun> run_on_small_tmpfs(const std::string& tool, const std::vector<std::string>& args,
                                               const fs::path& dir, const std::string& mount_name,
                                               int size_kib, std::string& why) {
  const fs::path results = dir.string() + ".tmpfs";
  fs::remove_all(results);
  fs::create_directories(results);
  fs::create_directories(dir / mount_name);
  static const char* kScript =
      "size=$1 mnt=$2 res=$3; shift 3\n"
      "mount -t tmpfs -o \"size=${size}k\" tmpfs \"$mnt\" || exit 97\n"
      "\"$@\" >\"$res/out\" 2>\"$res/err\"\n"
      "echo $? >\"$res/code\"\n"
      "cd \"$mnt\" && find . -mindepth 1 \\( -type d -printf 'd %P\\n' \\) -o -printf '%y %s %P\\n' |\n"
      "  LC_ALL=C sort >\"$res/listing\"\n";
  std::vector<std::string> words = {"--mount", "--propagation", "private"};
  if (::geteuid() != 0) words.push_back("--map-root-user");  // a user namespace may mount a tmpfs
  words.insert(words.end(), {"sh", "-c", kScript, "sh", std::to_string(size_kib), mount_name,
                             results.string(), tool});
  words.insert(words.end(), args.begin(), args.end());
  ChildResult shell = run_tool("unshare", words, dir);
  if (!fs::exists(results / "code")) {
    why = "no tmpfs can be mounted here (unshare: exit " + std::to_string(shell.exit_code) + ", " +
          shell.err.substr(0, shell.err.find('\n')) + ")";
    fs::remove_all(results);
    return std::nullopt;
  }
  SmallDiskRun run;
  run.result.exit_code = std::stoi(read_text(results / "code"));
  run.result.out = read_text(results / "out");
  run.result.err = read_text(results / "err");
  std::istringstream listing(read_text(results / "listing"));
  for (std::string line; std::getline(listing, line);) run.listing.push_back(line);
  fs::remove_all(results);
  return run;
}

void expect_failure_leaving(const SmallDiskRun& run, const std::string& err,
                            const std::vector<std::string>& listing) {
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_EQ(run.result.err, err);
  EXPECT_EQ(run.result.out, "");
  // Compared in order, so the expected listing must be sorted by bytes like the script's.
  EXPECT_EQ(run.listing, listing);
}

}  // namespace testing_support
