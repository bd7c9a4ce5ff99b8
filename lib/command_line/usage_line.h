#pragma once
// The tools' --help: their usage line first ("Usage: brew [-o FILE] ..."),
// then what the tool does, then CLI11's list of options.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace command_line {

class UsageLineFirst : public CLI::Formatter {
 public:
  explicit UsageLineFirst(std::string usage) : usage_(std::move(usage)) {}
  std::string make_description(const CLI::App* app) const override {
    return "Usage: " + usage_ + "\n\n" + app->get_description() + "\n";
  }
  std::string make_usage(const CLI::App*, std::string) const override { return ""; }

 private:
  std::string usage_;
};

inline void show_usage_line_first(CLI::App& app, std::string usage) {
  app.formatter(std::make_shared<UsageLineFirst>(std::move(usage)));
}

}  // namespace command_line
