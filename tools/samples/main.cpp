// samples [DIR]: writes sample.pcx and sample.tga into DIR (default: the
// current folder), creating it if needed.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "tools/samples/samples_lib.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::cerr << "usage: samples [DIR]\n"
                 "Writes sample.pcx (320x200, 256 colours) and sample.tga (256x256, colour-mapped)"
                 " into DIR (default: the current folder).\n";
    return argc > 2 ? 2 : 0;
  }
  std::filesystem::path dir = argc == 2 ? argv[1] : ".";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "samples: cannot create " << dir.string() << ": " << error.message() << "\n";
    return 1;
  }
  for (auto [name, write] : {std::pair{"sample.pcx", &samples::write_sample_pcx},
                             std::pair{"sample.tga", &samples::write_sample_tga}}) {
    std::filesystem::path path = dir / name;
    if (!write(path)) {
      std::cerr << "samples: cannot write " << path.string() << "\n";
      return 1;
    }
    std::cout << "wrote " << path.string() << "\n";
  }
  return 0;
}
