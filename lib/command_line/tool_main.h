#pragma once
// What every tool's main shares: how its command line fails, --help and
// --version, running out of memory, and a standard output that could not be
// written. Each failure is one line on standard error starting with the
// tool's name, and exit code 1.

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

namespace command_line {

// Adds --version, which prints "NAME VERSION" (the app's name, the
// project's version) and exits 0.
void add_version_flag(CLI::App& app);

// Parses the command line. nullopt: go on. Otherwise the exit code to end
// with: 0 once --help or --version has printed to standard output, 1 once a
// bad or unknown option has been said in one line
// ("NAME: why (NAME --help shows the options)"). An option given an empty
// value is such a bad one ("NAME: --opt: the value is empty (...)").
std::optional<int> parse(CLI::App& app, int argc, char** argv);

// "NAME: line" on standard error; returns 1, the exit code of a failure.
int fail(const std::string& name, const std::string& line);
// A bad command line found after parsing: "NAME: line (NAME --help shows
// the options)"; returns 1.
int bad_command_line(const std::string& name, const std::string& line);
// A word taken for an option that the tool does not have, in the words
// CLI11 uses for one; returns 1.
int unknown_option(const std::string& name, const std::string& word);

// Runs a tool's main body and returns its exit code; first of all, any of
// descriptors 0-2 that is closed is opened on /dev/null. Allocation failure
// anywhere in it ends it with "NAME: not enough memory" (objects unwound, so
// no temporary file is left). At the end standard output is flushed and
// checked: a failed write is "NAME: cannot write to standard output (why)"
// and exit code 1 when the body did not fail already.
int run_tool(const std::string& name, const std::function<int()>& body);

}  // namespace command_line
