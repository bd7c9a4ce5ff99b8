#include "recording/ffmpeg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace recording {

namespace {
// Where ffmpeg reads frames and writes the video.
constexpr int kChildInput = 0;
constexpr int kChildOutput = 3;
// Descriptors handed to the child are first moved at or above this, so no
// source can be one of the child's targets 0..3.
constexpr int kFirstSpareDescriptor = 10;

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// PATH as execvp reads it: unset means the system's default search path.
std::string search_path() {
  if (const char* path = std::getenv("PATH")) return path;
  std::string standard(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (standard.empty()) return {};
  ::confstr(_CS_PATH, standard.data(), standard.size());
  standard.pop_back();  // confstr counts the terminating zero
  return standard;
}

int spare_copy(int fd) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstSpareDescriptor);
  if (copy < 0) throw std::runtime_error(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  return copy;
}

struct Descriptors {
  std::vector<int> fds;
  ~Descriptors() {
    for (int fd : fds) ::close(fd);
  }
  int keep(int fd) {
    fds.push_back(fd);
    return fd;
  }
};
}  // namespace

std::string find_ffmpeg() {
  std::string path = search_path();
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = path.find(':', start);
    std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/ffmpeg";  // empty means here
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

FfmpegProcess::FfmpegProcess(const std::string& program, const std::vector<std::string>& args,
                             int output_fd) {
  auto fail = [](const std::string& why) -> void {
    throw std::runtime_error("cannot start ffmpeg: " + why);
  };
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail(std::strerror(errno));
  input_ = pair[0];
  Descriptors child;  // the child's ends, closed here once it has them
  int child_input = child.keep(spare_copy(pair[1]));
  ::close(pair[1]);
  messages_ = ::memfd_create("ffmpeg messages", MFD_CLOEXEC);
  if (messages_ < 0) {
    ::close(input_);
    fail(std::strerror(errno));
  }
  int child_messages = child.keep(spare_copy(messages_));
  int child_output = child.keep(spare_copy(output_fd));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_input, kChildInput);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, child_messages, 2);
  posix_spawn_file_actions_adddup2(&actions, child_output, kChildOutput);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: the terminal's Ctrl-C is ours to handle. Signals
  // as a fresh process has them, whatever we catch or ignore.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGHUP}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int error = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    ::close(input_);
    ::close(messages_);
    fail(program + ": " + std::strerror(error));
  }
}

FfmpegProcess::~FfmpegProcess() {
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (messages_ >= 0) ::close(messages_);
}

bool FfmpegProcess::send(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: an ffmpeg that has ended is an error to report, not a
    // SIGPIPE that ends us.
    ssize_t n = ::send(input_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FfmpegProcess::finish() {
  if (pid_ <= 0) return "ffmpeg has already ended";
  ::close(input_);
  input_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // At log level "error" whatever it says is an error, even after an exit
  // code of 0 (which it gives after failing to write to some devices).
  std::string said = messages();
  if (!said.empty()) return "ffmpeg: " + said;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFSIGNALED(status)) return std::string("ffmpeg ended by ") + strsignal(WTERMSIG(status));
  return "ffmpeg failed with exit code " + std::to_string(WEXITSTATUS(status));
}

std::string FfmpegProcess::messages() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(messages_, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  // The first line that says something: the cause; later ones are its consequences.
  std::size_t start = text.find_first_not_of("\r\n ");
  if (start == std::string::npos) return {};
  std::size_t end = text.find_first_of("\r\n", start);
  std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!line.empty() && (line.back() == ' ' || line.back() == '-')) line.pop_back();
  return line;
}

}  // namespace recording
