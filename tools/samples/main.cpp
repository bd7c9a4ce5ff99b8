// samples [DIR]: writes sample.pcx and sample.tga into DIR (default: the
// current folder), creating it if needed. Both are written whole, or neither.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/standard_descriptors.h"
#include "tools/output_file/output_file.h"
#include "tools/samples/samples_lib.h"

int main(int argc, char** argv) {
  pc::open_missing_standard_descriptors();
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
  // Both pictures stand together: neither name changes unless both files are whole.
  const std::string pcx_path = (dir / "sample.pcx").string(), tga_path = (dir / "sample.tga").string();
  const auto pcx = samples::encode_pcx(samples::sample_pcx_image());
  const auto tga = samples::encode_tga(samples::sample_tga_image());
  const output_file::FileContents files[] = {{pcx_path, pcx}, {tga_path, tga}};
  if (std::string why = output_file::write_files_together(files); !why.empty()) {
    std::cerr << "samples: " << why << "\n";
    return 1;
  }
  std::cout << "wrote " << pcx_path << "\nwrote " << tga_path << "\n";
  return 0;
}
