/*
 * Puts a built-in input in the root folder when it is first asked for; later calls find it there
 * and skip the write.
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
  // Flushed before the state is tested, so a failed open, write or flush gives false.
  return static_cast<bool>(out.flush());
}

namespace {
void write_once(const std::string& path, programs::Input input) {
  // Only existence counts: a file already there is kept, whatever it holds.
  if (std::filesystem::exists(path)) return;
  if (!store_in_page(path, mode13::built_in_file(input)))
    throw std::runtime_error("cannot write " + path + " in the page's file system");
}
}  // namespace

std::string built_in_input(programs::Input input) {
  const std::string path = "/" + std::string(programs::built_in_name(input));
  write_once(path, input);
  return programs::named_by_argument(input) ? path : "";
}

}  // namespace web
