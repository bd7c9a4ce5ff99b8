// brew: writes a plasma.dat for plasma to play.

#include <CLI/CLI.hpp>
#include <iostream>
#include <limits>

#include "lib/command_line/tool_main.h"
#include "lib/command_line/usage_line.h"
#include "lib/output_file/output_file.h"
#include "lib/whole_number/whole_number.h"
#include "tools/brew/brew.h"

namespace {

// Every 32-bit seed, the width of the generator's own seed.
constexpr std::uint32_t kLargestSeed = std::numeric_limits<std::uint32_t>::max();

// The seed is checked before any data is generated or a file is opened, so a bad seed leaves an
// existing output as it was. The result is the exit code: 0 after a whole file has been written.
int brew_main(int argc, char** argv) {
  CLI::App app{"Writes a plasma.dat that plasma plays: a smooth plasma map, two windows\n"
               "wandering over it, and a smoothly cycling colour sequence (224320 bytes).\n"
               "The same seed always writes the same file. FILE - is standard output;\n"
               "a FIFO or a device is written as it is; a file is replaced only once\n"
               "the whole of the new one is on disk.",
               "brew"};
  command_line::show_usage_line_first(app, "brew [-o FILE] [--seed N]");
  std::string output = "plasma.dat";
  // Held as text so that a bad value reaches the range check below and gets this tool's own error
  // line; starting from the default, an omitted --seed passes through the same parse.
  std::string seed_text = std::to_string(brew::kDefaultSeed);
  app.add_option("-o,--output", output, "File to write")->type_name("FILE")->capture_default_str();
  app.add_option("--seed", seed_text,
                 "Seed of the map, the window paths and the colours,\n"
                 "0.." + std::to_string(kLargestSeed))
      ->type_name("N")
      ->capture_default_str();
  command_line::add_version_flag(app);
  // A value means the run ends here with that code; an empty result lets it go on.
  if (auto code = command_line::parse(app, argc, argv)) return *code;

  auto seed = whole_number::parse_in_range<std::uint32_t>(seed_text, 0, kLargestSeed);
  if (!seed)
    return command_line::fail("brew", "bad --seed '" + seed_text + "': expected a whole number 0.." +
                                          std::to_string(kLargestSeed));
  // The whole data is built in memory first, and an empty string back means success.
  std::string error = output_file::write_file_atomically(output, brew::brew_plasma_data(*seed));
  if (!error.empty()) return command_line::fail("brew", error);
  // Kept out of the data when the data goes to standard output.
  std::ostream& report = output_file::is_standard_output(output) ? std::cerr : std::cout;
  report << "brew: wrote " << output << " (seed " << *seed << ")\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The lambda only lends argc and argv to brew_main; run_tool's result is the exit code.
  return command_line::run_tool("brew", [&] { return brew_main(argc, argv); });
}
