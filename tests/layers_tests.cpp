// The house's layers (cmake/layers.txt): a file's folder names its layer,
// and no file includes a layer its own may not use. SDL is the window's
// alone. The libraries' link lists are held to the same table when CMake
// configures (cmake/layers.cmake).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string folder, name;
  std::vector<std::string> uses;
  bool may_use(const Layer& other) const {
    return other.name == name || std::find(uses.begin(), uses.end(), other.name) != uses.end();
  }
};

std::vector<Layer> read_layers(std::istream& in) {
  std::vector<Layer> layers;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Layer layer;
    fields >> layer.folder >> layer.name;
    for (std::string use; fields >> use;) layer.uses.push_back(use);
    layers.push_back(layer);
  }
  return layers;
}

// The layer of a path relative to the source tree: its nearest listed folder.
const Layer* layer_of(const std::vector<Layer>& layers, const std::string& path) {
  const Layer* found = nullptr;
  for (const Layer& layer : layers)
    if (path.starts_with(layer.folder + "/") && (!found || layer.folder.size() > found->folder.size()))
      found = &layer;
  return found;
}

struct Include {
  std::string target;
  bool angled;  // <...> rather than "..."
};

// What an #include line names; nothing for any other line.
std::optional<Include> include_of(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] != '#') return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string_view::npos || line.substr(i, 7) != "include") return std::nullopt;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
  const std::size_t end = line.find(line[i] == '"' ? '"' : '>', i + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return Include{std::string(line.substr(i + 1, end - i - 1)), line[i] == '<'};
}

// One line per include of text (the file at path) that its layer may not use.
std::vector<std::string> forbidden_includes(const std::vector<Layer>& layers, const std::string& path,
                                            std::istream& text) {
  std::vector<std::string> found;
  const Layer* own = layer_of(layers, path);
  if (!own) return found;
  int number = 0;
  for (std::string line; std::getline(text, line);) {
    ++number;
    const std::optional<Include> include = include_of(line);
    if (!include) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (include->angled) {
      if (include->target.starts_with("SDL") && own->name != "window")
        found.push_back(where + "SDL belongs to the window alone, not to " + own->name);
      continue;
    }
    const Layer* target = layer_of(layers, include->target);
    if (target && !own->may_use(*target))
      found.push_back(where + include->target + " is layer " + target->name + ", which " + own->name +
                      " may not use");
  }
  return found;
}

const fs::path kSourceDir = fs::path(MODE13_TEST_DATA_DIR).parent_path();

std::vector<Layer> house_layers() {
  std::ifstream in(kSourceDir / "cmake" / "layers.txt");
  return read_layers(in);
}

TEST(LayersTest, NoFileIncludesALayerItsOwnMayNotUse) {
  const std::vector<Layer> layers = house_layers();
  ASSERT_GE(layers.size(), 8u);
  std::vector<std::string> found;
  int files = 0;
  for (const Layer& layer : layers) {
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / layer.folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".in")) continue;
      const std::string path = fs::relative(entry.path(), kSourceDir).generic_string();
      if (layer_of(layers, path) != &layer) continue;  // a subfolder's layer counts it
      ++files;
      std::ifstream text(entry.path());
      for (std::string& line : forbidden_includes(layers, path, text)) found.push_back(line);
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_EQ(found, std::vector<std::string>{});
}

TEST(LayersTest, AnIncludeUpTheHouseIsFound) {
  const std::vector<Layer> layers = house_layers();
  struct Case {
    const char* path;
    const char* line;
    bool forbidden;
  };
  const Case cases[] = {
      {"support/pcx.cpp", "#include \"machine/machine.h\"", false},
      {"machine/machine.cpp", "#include \"support/run.h\"", true},
      {"machine/machine.cpp", "#include \"hosts/window/window_backend.h\"", true},
      {"hosts/host_run.cpp", "#include \"hosts/window/host_main.h\"", true},  // a subfolder is a layer above
      {"hosts/window/host_main.cpp", "#include \"hosts/host_run.h\"", false},
      {"hosts/window/host_main.cpp", "#include \"tools/capture/capture.h\"", true},
      {"recording/video_writer.cpp", "#include \"display/frame_scaler.h\"", false},
      {"display/frame_scaler.cpp", "#include \"recording/frame_recorder.h\"", true},
      {"programs/gyrate1/gyrate1.cpp", "  #  include \"hosts/window/host_main.h\"", true},
      {"web/page_api.cpp", "#include \"tools/brew/brew.h\"", false},
      {"tools/capture/capture.cpp", "#include \"web/page_input.h\"", true},
      {"display/pixel_rows.cpp", "#include <SDL.h>", true},
      {"hosts/window/window_backend.cpp", "#include <SDL.h>", false},
      {"desktop/main.cpp", "#include \"hosts/window/window_effects.h\"", false},
      {"desktop/main.cpp", "#include \"tools/mode13/launcher.h\"", false},
      {"tools/mode13/launcher.cpp", "#include \"hosts/window/window_effects.h\"", true},
      {"web/page_api.cpp", "#include \"desktop/main.h\"", true},
      {"tests/any_tests.cpp", "#include \"hosts/window/window_backend.h\"", false},  // outside the house
  };
  for (const Case& c : cases) {
    std::istringstream text(std::string("// a file\n") + c.line + "\n");
    EXPECT_EQ(forbidden_includes(layers, c.path, text).size(), c.forbidden ? 1u : 0u) << c.path << ": " << c.line;
  }
}

}  // namespace
