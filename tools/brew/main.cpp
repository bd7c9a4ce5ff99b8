// brew: writes a plasma.dat for plasma to play.

#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/brew/brew.h"

namespace {
// The usage line "brew [-o FILE] [--seed N]" first, then what it does.
class Formatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override {
    return "Usage: brew [-o FILE] [--seed N]\n\n" + app->get_description() + "\n";
  }
  std::string make_usage(const CLI::App*, std::string) const override { return ""; }
};
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a plasma.dat that plasma plays: a smooth plasma map, two windows\n"
               "wandering over it, and a smoothly cycling colour sequence (224320 bytes).\n"
               "The same seed always writes the same file.",
               "brew"};
  app.formatter(std::make_shared<Formatter>());
  std::string output = "plasma.dat";
  std::uint32_t seed = brew::kDefaultSeed;
  app.add_option("-o,--output", output, "File to write")->type_name("FILE")->capture_default_str();
  app.add_option("--seed", seed, "Seed of the map, the window paths and the colours")
      ->type_name("N")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  std::string error = brew::write_file_atomically(output, brew::brew_plasma_data(seed));
  if (!error.empty()) {
    std::cerr << "brew: " << error << "\n";
    return 1;
  }
  std::cout << "brew: wrote " << output << " (seed " << seed << ")\n";
  return 0;
}
