#include "lib/command_line/tool_main.h"

#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "lib/command_line/standard_output.h"
#include "lib/standard_descriptors/standard_descriptors.h"

namespace command_line {

namespace {
// Flushes standard output: "" when everything written reached it, else why not.
std::string flush_standard_output(const StandardOutputBuffer& buffer) {
  std::cout.flush();
  if (buffer.error() != 0) return std::strerror(buffer.error());
  if (std::cout.bad()) return "a write to it failed";
  return {};
}
}  // namespace

void add_version_flag(CLI::App& app) {
  app.set_version_flag("--version", app.get_name() + " " + MODE13_VERSION,
                       "Print the tool's name and version and exit");
}

namespace {
// An option given an empty value ("--seconds ''") is a bad value like any
// other: the tools keep values as text until they check them, and took an
// empty one for the option not given. Flags take no value and are left be.
void refuse_empty_values(CLI::App& app) {
  for (CLI::Option* option : app.get_options())
    if (option->get_type_size_min() > 0)
      option->check([](const std::string& value) { return value.empty() ? std::string("the value is empty") : std::string(); });
}
}  // namespace

std::optional<int> parse(CLI::App& app, int argc, char** argv) {
  refuse_empty_values(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version come as "errors" whose exit code is success.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    return bad_command_line(app.get_name(), e.what());
  }
  return std::nullopt;
}

int fail(const std::string& name, const std::string& line) {
  std::cerr << name << ": " << line << "\n";
  return 1;
}

int bad_command_line(const std::string& name, const std::string& line) {
  return fail(name, line + " (" + name + " --help shows the options)");
}

int unknown_option(const std::string& name, const std::string& word) {
  return bad_command_line(name, "The following argument was not expected: " + word);
}

int run_tool(const std::string& name, const std::function<int()>& body) {
  // Before anything opens a file, which would take a closed descriptor 0-2.
  standard_descriptors::open_missing_standard_descriptors();
  StandardOutputBuffer buffer;
  std::streambuf* stdio_buffer = std::cout.rdbuf(&buffer);
  int code;
  try {
    code = body();
  } catch (const std::bad_alloc&) {
    code = fail(name, "not enough memory");
  } catch (const std::length_error&) {  // a size beyond what any allocation can hold
    code = fail(name, "not enough memory");
  }
  std::string why = flush_standard_output(buffer);
  std::cout.rdbuf(stdio_buffer);
  if (!why.empty()) {
    fail(name, "cannot write to standard output (" + why + ")");
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace command_line
