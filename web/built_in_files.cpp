#include "web/built_in_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/brew/brew.h"
#include "tools/samples/samples_lib.h"

namespace web {

bool store_in_page(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

namespace {
void write_once(const std::string& path, std::vector<std::uint8_t> (*make)()) {
  if (std::filesystem::exists(path)) return;
  if (!store_in_page(path, make()))
    throw std::runtime_error("cannot write " + path + " in the page's file system");
}

std::vector<std::uint8_t> sample_pcx() { return samples::encode_pcx(samples::sample_pcx_image()); }
std::vector<std::uint8_t> sample_tga() { return samples::encode_tga(samples::sample_tga_image()); }
std::vector<std::uint8_t> plasma_data() { return brew::brew_plasma_data(brew::kDefaultSeed); }
}  // namespace

std::string built_in_input(programs::Input input) {
  switch (input) {
    case programs::Input::pcx:
      write_once("/sample.pcx", sample_pcx);
      return "/sample.pcx";
    case programs::Input::tga:
      write_once("/sample.tga", sample_tga);
      return "/sample.tga";
    case programs::Input::plasma_data:
      // Its file is named by what it reads.
      write_once("/" + std::string(programs::input_name(input)), plasma_data);
      return "";
  }
  return "";
}

}  // namespace web
