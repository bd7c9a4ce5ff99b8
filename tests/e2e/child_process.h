#pragma once
// A command run by the test in a process group of its own, its standard
// output and error in files of its folder.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Runs a command to its end and returns its standard output (its standard
// error goes nowhere).
std::string command_output(const std::vector<std::string>& argv);

class Child {
 public:
  // Starts argv in folder dir (stdout.txt and stderr.txt there). display
  // empty: no DISPLAY and no WAYLAND_DISPLAY. The window's renderer
  // settings (MODE13_RENDERER, MODE13_SHOW_RENDERER) are those of env
  // alone, never the test's own; env has the last word on the others.
  Child(const std::vector<std::string>& argv, const std::filesystem::path& dir,
        const std::string& display,
        const std::vector<std::pair<std::string, std::string>>& env = {});
  // Kills whatever is left of the group.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() { return !wait_for_end(std::chrono::milliseconds(0)); }
  // The exit code once the command has ended within the timeout; minus the
  // signal's number when a signal ended it.
  std::optional<int> wait_for_end(std::chrono::milliseconds timeout);
  void signal(int sig);        // the command's own process
  void signal_group(int sig);  // everything in its group, as Ctrl-C in a terminal
  std::string out() const;
  std::string err() const;
  pid_t pid() const { return pid_; }  // also its group's number

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A file's whole content; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

}  // namespace e2e
