// samples [DIR]: writes sample.pcx and sample.tga into DIR (default: the
// current folder), creating it if needed. Both are written whole, or neither.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "lib/command_line/tool_main.h"
#include "lib/command_line/usage_line.h"
#include "lib/output_file/colliding_files.h"
#include "lib/output_file/output_file.h"
#include "tools/samples/samples_lib.h"

namespace {

// The first word before any -- that looks like an option but is none of
// samples' own: CLI11 takes "-1" or "-" for a folder, which would be made.
const char* option_it_lacks(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--") break;
    if (word.starts_with("-") && word != "-h" && word != "--help" && word != "--version") return argv[i];
  }
  return nullptr;
}

int samples_main(int argc, char** argv) {
  CLI::App app{"Writes sample.pcx (320x200, 256 colours) and sample.tga (256x256,\n"
               "colour-mapped) into DIR (default: the current folder), creating it if\n"
               "needed. Both are written whole, or neither. A DIR starting with - comes\n"
               "after --.",
               "samples"};
  command_line::show_usage_line_first(app, "samples [DIR]");
  std::string dir_text = ".";
  app.add_option("DIR", dir_text, "The folder to write into")->type_name("DIR");
  command_line::add_version_flag(app);
  if (auto code = command_line::parse(app, argc, argv)) return *code;
  if (const char* word = option_it_lacks(argc, argv)) return command_line::unknown_option("samples", word);

  std::filesystem::path dir = dir_text;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return command_line::fail("samples", "cannot create " + dir.string() + ": " + error.message());
  // Both pictures stand together: neither name changes unless both files are whole.
  const std::string pcx_path = (dir / "sample.pcx").string(), tga_path = (dir / "sample.tga").string();
  // Links could make both names one file, which would then hold only one picture.
  const output_file::NamedFile names[] = {{"", pcx_path}, {"", tga_path}};
  if (std::string why = output_file::colliding_files(names); !why.empty()) return command_line::fail("samples", why);
  const auto pcx = indexed_images::encode_pcx(samples::sample_pcx_image());
  const auto tga = indexed_images::encode_tga(samples::sample_tga_image());
  const output_file::FileContents files[] = {{pcx_path, pcx}, {tga_path, tga}};
  if (std::string why = output_file::write_files_together(files); !why.empty())
    return command_line::fail("samples", why);
  std::cout << "wrote " << pcx_path << "\nwrote " << tga_path << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return command_line::run_tool("samples", [&] { return samples_main(argc, argv); });
}
