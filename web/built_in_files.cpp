/*
 * Writes an effect's built-in input into the page's file system the first time it is asked for and
 * gives back the argument to run with. A file already at that path is kept as it is, whatever it
 * holds.
 */
#include "web/built_in_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/mode13/built_in_inputs.h"

namespace web {

bool store_in_page(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the state is read makes a failed open, write or flush come back as false.
  return static_cast<bool>(out.flush());
}

namespace {
void write_once(const std::string& path, programs::Input input) {
  if (std::filesystem::exists(path)) return;
  if (!store_in_page(path, mode13::built_in_file(input)))
    throw std::runtime_error("cannot write " + path + " in the page's file system");
}
}  // namespace

std::string built_in_input(programs::Input input) {
  switch (input) {
    case programs::Input::pcx:
      write_once("/sample.pcx", input);
      return "/sample.pcx";
    case programs::Input::tga:
      write_once("/sample.tga", input);
      return "/sample.tga";
    case programs::Input::plasma_data:
      // Its file is named by what it reads.
      write_once("/" + std::string(programs::input_name(input)), input);
      return "";
  }
  return "";
}

}  // namespace web
