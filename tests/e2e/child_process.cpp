/*
 * Forks a command into its own process group with its output sent to files, then polls, signals
 * and finally kills it. The constructor stores the pid that the other methods act on, and
 * wait_for_end caches the result in status_. Waiting only peeks at the ended process; the
 * destructor does the reaping, so the pid stays reserved for the object's whole life.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

std::string command_output(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& a : argv) line += "'" + a + "' ";
  line += "2>/dev/null";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Child::Child(const std::vector<std::string>& argv, const fs::path& dir, const std::string& display,
             const std::vector<std::pair<std::string, std::string>>& env)
    : dir_(dir) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // Must come before the opens, whose relative names then land in dir.
    if (chdir(dir.c_str()) != 0) _exit(126);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("MODE13_RENDERER");
    unsetenv("MODE13_SHOW_RENDERER");
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
#ifdef MODE13_LSAN_SUPPRESSIONS
    setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" MODE13_LSAN_SUPPRESSIONS, 1);
#endif
    // Applied last, so an entry here overrides the DISPLAY and LSAN_OPTIONS set above.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the parent's atexit handlers and buffered
    // output, which fork copied.
    _exit(127);
  }
  // Set on both sides, so that the group exists whichever side runs first.
  if (pid_ > 0) setpgid(pid_, pid_);
}

Child::~Child() {
  if (pid_ <= 0) return;
  // The command itself is still unreaped here, so its group's number cannot
  // have passed to anyone else.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::optional<int> Child::wait_for_end(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    // WNOWAIT: the process stays unreaped until the destructor (see there).
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 while the child still runs, leaving si_pid 0, hence the
    // pid comparison.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      // Exit code 3 gives 3; death by SIGTERM (15) gives -15.
      status_ = info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
      break;
    }
    // Tested after the peek, so a zero timeout, as running() passes, still looks once.
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

void Child::signal(int sig) {
  if (!status_) kill(pid_, sig);
}

void Child::signal_group(int sig) { kill(-pid_, sig); }

std::string Child::out() const { return read_text(dir_ / "stdout.txt"); }
std::string Child::err() const { return read_text(dir_ / "stderr.txt"); }

}  // namespace e2e
