#include "tools/command_line/tool_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

namespace command_line {

namespace {
// Flushes standard output: "" when everything written reached it, else why not.
std::string flush_standard_output() {
  // std::cout writes through stdout's buffer: the first failed flush says why.
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = errno;
  std::cout.flush();
  if (flushed && !std::ferror(stdout) && !std::cout.bad()) return {};
  // An earlier flush failed and took its reason with it.
  return error != 0 ? std::strerror(error) : "a write to it failed";
}
}  // namespace

void add_version_flag(CLI::App& app) {
  app.set_version_flag("--version", app.get_name() + " " + MODE13_VERSION,
                       "Print the tool's name and version and exit");
}

std::optional<int> parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version come as "errors" whose exit code is success.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    return fail(app.get_name(), std::string(e.what()) + " (" + app.get_name() + " --help shows the options)");
  }
  return std::nullopt;
}

int fail(const std::string& name, const std::string& line) {
  std::cerr << name << ": " << line << "\n";
  return 1;
}

int run_tool(const std::string& name, const std::function<int()>& body) {
  int code;
  try {
    code = body();
  } catch (const std::bad_alloc&) {
    code = fail(name, "not enough memory");
  } catch (const std::length_error&) {  // a size beyond what any allocation can hold
    code = fail(name, "not enough memory");
  }
  if (std::string why = flush_standard_output(); !why.empty()) {
    fail(name, "cannot write to standard output (" + why + ")");
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace command_line
