#include "recording/ffmpeg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "lib/stop_signals/stop_signals.h"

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

// What the child needs, made ready before the fork: after it, the child
// may only make calls that are safe in a signal handler.
struct ChildPlan {
  int input = -1, messages = -1, output = -1, report = -1;
  const char* program = nullptr;
  char** argv = nullptr;
  pid_t parent = -1;
};

// The child's failure, for the parent to report.
[[noreturn]] void report_errno(int report) {
  const int error = errno;
  [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void become_ffmpeg(const ChildPlan& plan) {
  auto fail = [&plan] { report_errno(plan.report); };
  // Killed when the thread that started it ends, however that happens: a
  // stalled ffmpeg must not outlive us.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (::getppid() != plan.parent) ::_exit(127);  // we have died already
  // Its own process group: the terminal's Ctrl-C is ours to handle.
  ::setpgid(0, 0);
  // Signals as a fresh process has them, whatever we catch or ignore.
  struct sigaction fresh {};
  fresh.sa_handler = SIG_DFL;
  sigemptyset(&fresh.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGHUP}) ::sigaction(sig, &fresh, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Standard output to /dev/null first: open takes the lowest free
  // descriptor, which may be one of the targets below.
  int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) fail();
  if (null != 1) {
    if (::dup2(null, 1) < 0) fail();
    ::close(null);
  }
  if (::dup2(plan.input, kChildInput) < 0 || ::dup2(plan.messages, 2) < 0 ||
      ::dup2(plan.output, kChildOutput) < 0)
    fail();
  ::execve(plan.program, plan.argv, environ);
  report_errno(plan.report);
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
                             int output_fd, OnStopSignal on_stop)
    : on_stop_(on_stop) {
  auto fail = [](const std::string& why) -> void {
    throw std::runtime_error("cannot start ffmpeg: " + why);
  };
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail(std::strerror(errno));
  input_ = pair[0];
  Descriptors child;  // the child's ends, closed here once it has them
  ChildPlan plan;
  try {
    plan.input = child.keep(spare_copy(pair[1]));
    ::close(pair[1]);
    messages_ = ::memfd_create("ffmpeg messages", MFD_CLOEXEC);
    if (messages_ < 0) fail(std::strerror(errno));
    plan.messages = child.keep(spare_copy(messages_));
    plan.output = child.keep(spare_copy(output_fd));
    int report[2];  // the child's exec failure, as its errno; closed by a successful exec
    if (::pipe2(report, O_CLOEXEC) != 0) fail(std::strerror(errno));
    plan.report = child.keep(spare_copy(report[1]));
    ::close(report[1]);
    child.keep(report[0]);

    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    plan.program = program.c_str();
    plan.argv = argv.data();
    plan.parent = ::getpid();

    // No signal handler of ours may run in the child before its exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_ = ::fork();
    if (pid_ == 0) become_ffmpeg(plan);
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid_ < 0) {
      pid_ = -1;
      fail(std::strerror(fork_error));
    }
    ::setpgid(pid_, pid_);  // as the child does, so that neither has to wait for the other
    ::close(plan.report);  // ours, so that a successful exec leaves the pipe empty and closed
    child.fds.erase(std::find(child.fds.begin(), child.fds.end(), plan.report));
    int exec_error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof exec_error)) {
      kill_and_reap();
      fail(program + ": " + std::strerror(exec_error));
    }
  } catch (...) {
    ::close(input_);
    input_ = -1;
    if (messages_ >= 0) ::close(messages_);
    messages_ = -1;
    throw;
  }
}

FfmpegProcess::~FfmpegProcess() {
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0) kill_and_reap();
  if (messages_ >= 0) ::close(messages_);
}

void FfmpegProcess::kill_and_reap() {
  ::kill(pid_, SIGKILL);  // even a stopped process dies of it
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool FfmpegProcess::wait_ready(int fd, short events) {
  const int caught = stop_signals::StopSignals::caught_descriptor();
  for (;;) {
    const bool stopped = stop_signals::StopSignals::caught() != 0;
    if (stopped && on_stop_ == OnStopSignal::give_up) return false;
    // Before a signal, its descriptor too (it says at once that one came);
    // after one, only ffmpeg, with a limit when a stall is given up on.
    const bool watch_signal = !stopped && on_stop_ != OnStopSignal::carry_on && caught >= 0;
    const int timeout = stopped && on_stop_ == OnStopSignal::finish_unless_stalled ? kStalledAfterStopMs : -1;
    pollfd fds[2] = {{fd, events, 0}, {caught, POLLIN, 0}};
    const int n = ::poll(fds, watch_signal ? 2 : 1, timeout);
    if (n == 0) return false;                     // nothing taken since the signal: stalled
    if (n < 0 && errno != EINTR) return true;     // the caller's call says what is wrong
    if (n > 0 && fds[0].revents != 0) return true;
  }
}

bool FfmpegProcess::wait_for_room() { return wait_ready(input_, POLLOUT); }

FfmpegProcess::Sent FfmpegProcess::send(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (!wait_for_room()) return Sent::interrupted;
    // MSG_NOSIGNAL: an ffmpeg that has ended is an error to report, not a
    // SIGPIPE that ends us.
    ssize_t n = ::send(input_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return Sent::stopped_reading;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return Sent::all;
}

bool FfmpegProcess::wait_for_end(int& status) {
  if (on_stop_ != OnStopSignal::carry_on) {
    // Its end as a descriptor, to wait for together with a stop signal.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (ended >= 0) {
      const bool over = wait_ready(ended, POLLIN);
      ::close(ended);
      if (!over) return false;
    }
  }
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR)
    if (on_stop_ == OnStopSignal::give_up && stop_signals::StopSignals::caught()) return false;
  return true;
}

std::string FfmpegProcess::finish() {
  if (pid_ <= 0) return "ffmpeg has already ended";
  ::close(input_);
  input_ = -1;
  int status = 0;
  if (!wait_for_end(status)) {
    kill_and_reap();
    return std::string("interrupted by ") + stop_signals::signal_name(stop_signals::StopSignals::caught());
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
