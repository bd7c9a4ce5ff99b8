// The house's layers (cmake/layers.txt): a file's folder names its layer,
// and no file includes a layer its own may not use. SDL is the window's
// alone. Each layer's headers open only that layer's namespace. The libraries' link lists are held to the same table when CMake
// configures (cmake/layers.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One line of the layer table: the folder, the layer's name, and the names of the layers it may
// include.
struct Layer {
  std::string folder, name;
  std::vector<std::string> uses;
  // Permission is not passed along: if a uses b and b uses c, a may include c only when its own
  // line lists c. Names are compared rather than folders, so two folders with the same layer name
  // may include each other.
  bool may_use(const Layer& other) const {
    return other.name == name || std::find(uses.begin(), uses.end(), other.name) != uses.end();
  }
};

// Fields are split at white space: "x/y y a b" gives folder x/y, name y and uses a and b. A stream
// that could not be opened gives an empty table rather than an error, so callers check the size.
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
  // The result points into the caller's vector, so it is valid only while that vector lives
  // unchanged. Null means that no listed folder holds the path.
  const Layer* found = nullptr;
  // The slash keeps a folder from matching a longer name that merely starts the same way. For
  // hosts/window/host_main.cpp both hosts and hosts/window match, and the longer one wins whatever
  // the table's order.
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
  // Blanks may stand between the # and the word, as the preprocessor allows.
  i = line.find_first_not_of(" \t", i + 1);
  // Seven letters are compared, so include_next gets past this line, but the underscore after them
  // fails the test for an opening quote or bracket below.
  if (i == std::string_view::npos || line.substr(i, 7) != "include") return std::nullopt;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
  const std::size_t end = line.find(line[i] == '"' ? '"' : '>', i + 1);
  if (end == std::string_view::npos) return std::nullopt;
  // For #include "a.h" the quotes are at 9 and 13, so the name starts at 10 and is 13 - 9 - 1 = 3
  // long.
  return Include{std::string(line.substr(i + 1, end - i - 1)), line[i] == '<'};
}

// One line per include of text (the file at path) that its layer may not use.
std::vector<std::string> forbidden_includes(const std::vector<Layer>& layers, const std::string& path,
                                            std::istream& text) {
  std::vector<std::string> found;
  const Layer* own = layer_of(layers, path);
  // A file outside the listed folders, such as a test, is bound by no rule.
  if (!own) return found;
  int number = 0;
  for (std::string line; std::getline(text, line);) {
    // Counted before the line is looked at, so the reported number matches the file, starting from
    // 1.
    ++number;
    const std::optional<Include> include = include_of(line);
    if (!include) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // Angled includes are system or library headers and are never looked up in the table; just the
    // SDL prefix matters here.
    if (include->angled) {
      if (include->target.starts_with("SDL") && own->name != "window")
        found.push_back(where + "SDL belongs to the window alone, not to " + own->name);
      continue;
    }
    // Quoted names are read as paths from the source tree. A bare name such as scratch_folder.h
    // has no listed folder, gives null and passes.
    const Layer* target = layer_of(layers, include->target);
    if (target && !own->may_use(*target))
      found.push_back(where + include->target + " is layer " + target->name + ", which " + own->name +
                      " may not use");
  }
  return found;
}

// The source tree is taken to be the folder above the test data. With a trailing slash in the
// macro, parent_path would give the data folder itself.
const fs::path kSourceDir = fs::path(MODE13_TEST_DATA_DIR).parent_path();

std::vector<Layer> house_layers() {
  std::ifstream in(kSourceDir / "cmake" / "layers.txt");
  return read_layers(in);
}

TEST(LayersTest, NoFileIncludesALayerItsOwnMayNotUse) {
  const std::vector<Layer> layers = house_layers();
  // Without this an unreadable table would leave nothing to walk.
  ASSERT_GE(layers.size(), 8u);
  std::vector<std::string> found;
  int files = 0;
  for (const Layer& layer : layers) {
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / layer.folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".in")) continue;
      const std::string path = fs::relative(entry.path(), kSourceDir).generic_string();
      // Compares addresses, so layer must be a reference into the same vector. The walk of hosts
      // also enters hosts/window, and this leaves those files to their own layer, so none is
      // counted twice.
      if (layer_of(layers, path) != &layer) continue;  // a subfolder's layer counts it
      ++files;
      std::ifstream text(entry.path());
      for (std::string& line : forbidden_includes(layers, path, text)) found.push_back(line);
    }
  }
  // A floor on the files read, so that a wrong folder or extension filter cannot pass by finding
  // nothing to check.
  EXPECT_GT(files, 100);
  // Comparing with an empty list makes a failure print the offending lines.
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

// The namespace a folder's headers open; the nearest listed folder counts.
// "*" stands for the folder's own name: each library, program and tool has
// a namespace of its own.
struct FolderNamespace {
  const char* folder;
  const char* name;
};
constexpr FolderNamespace kFolderNamespaces[] = {
    {"lib/*", "*"},         {"machine", "pc"},        {"support", "support"},     {"programs", "programs"},
    {"programs/*", "*"},    {"display", "display"},   {"recording", "recording"}, {"hosts", "hosts"},
    {"hosts/window", "window"}, {"tools/*", "*"},     {"desktop", "desktop"},     {"web", "web"},
};

// The namespace a header at path (relative to the source tree) may open;
// nothing when no listed folder holds it.
std::optional<std::string> namespace_for(const std::string& path) {
  std::optional<std::string> found;
  std::size_t found_length = 0;
  for (const FolderNamespace& entry : kFolderNamespaces) {
    std::string folder = entry.folder, name = entry.name;
    if (folder.ends_with("/*")) {
      // One folder further down: "programs/plasma" for "programs/*".
      const std::string parent = folder.substr(0, folder.size() - 1);
      if (!path.starts_with(parent)) continue;
      const std::size_t slash = path.find('/', parent.size());
      if (slash == std::string::npos) continue;
      folder = path.substr(0, slash);
      if (name == "*") name = folder.substr(parent.size());
    }
    if (path.starts_with(folder + "/") && folder.size() > found_length) {
      found = name;
      found_length = folder.size();
    }
  }
  return found;
}

// The outermost namespaces text opens, by their first name ("a" for
// `namespace a::b {`; "" for an anonymous one). Comments, strings and
// character literals are skipped; braces are counted so that a namespace
// nested in another is not one of them.
std::vector<std::string> outer_namespaces(std::istream& text) {
  std::string code;
  bool in_block_comment = false;
  for (std::string line; std::getline(text, line);) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (in_block_comment) {
        if (line.compare(i, 2, "*/") == 0) in_block_comment = false, ++i;
        continue;
      }
      if (line.compare(i, 2, "//") == 0) break;
      if (line.compare(i, 2, "/*") == 0) {
        in_block_comment = true;
        ++i;
        continue;
      }
      // A quote after a digit or letter is a digit separator (1'000), not a literal.
      const bool separator = i > 0 && std::isalnum(static_cast<unsigned char>(line[i - 1]));
      if (line[i] == '"' || (line[i] == '\'' && !separator)) {
        const char quote = line[i];
        for (++i; i < line.size() && line[i] != quote; ++i)
          if (line[i] == '\\') ++i;
        code += ' ';
        continue;
      }
      code += line[i];
    }
    code += '\n';
  }
  std::vector<std::string> found;
  int depth = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '{') ++depth;
    if (code[i] == '}') --depth;
    const bool word_start = i == 0 || !(std::isalnum(static_cast<unsigned char>(code[i - 1])) || code[i - 1] == '_');
    if (depth != 0 || !word_start || code.compare(i, 9, "namespace") != 0) continue;
    std::size_t j = i + 9;
    if (j < code.size() && (std::isalnum(static_cast<unsigned char>(code[j])) || code[j] == '_')) continue;
    while (j < code.size() && std::isspace(static_cast<unsigned char>(code[j]))) ++j;
    std::size_t end = j;
    while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
    std::size_t after = end;
    while (after < code.size() && std::isspace(static_cast<unsigned char>(code[after]))) ++after;
    // `namespace x = y;` names no namespace of its own.
    if (after < code.size() && code[after] == '=') continue;
    found.push_back(code.substr(j, end - j));
    i = end - 1;
  }
  return found;
}

TEST(LayersTest, EachFoldersHeadersOpenOnlyItsNamespace) {
  const std::vector<Layer> layers = house_layers();
  std::vector<std::string> found;
  int headers = 0;
  for (const Layer& layer : layers) {
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / layer.folder)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
      const std::string path = fs::relative(entry.path(), kSourceDir).generic_string();
      if (layer_of(layers, path) != &layer) continue;  // a subfolder's layer counts it
      ++headers;
      const std::optional<std::string> own = namespace_for(path);
      if (!own) {
        found.push_back(path + ": its folder has no namespace listed");
        continue;
      }
      std::ifstream text(entry.path());
      for (const std::string& name : outer_namespaces(text))
        if (name != *own) found.push_back(path + ": opens namespace '" + name + "', not '" + *own + "'");
    }
  }
  EXPECT_GT(headers, 100);
  EXPECT_EQ(found, std::vector<std::string>{});
}

TEST(LayersTest, AHeadersOuterNamespacesAreFound) {
  struct Case {
    const char* text;
    std::vector<std::string> outer;
  };
  const Case cases[] = {
      {"namespace pc {\nclass Machine;\n}  // namespace pc\n", {"pc"}},
      {"namespace display::pixel_rows {\n}\n", {"display"}},
      {"namespace window {\nnamespace detail {\n}\n}\n", {"window"}},  // nested: not outer
      {"namespace {\n}\nnamespace hosts {}\n", {"", "hosts"}},
      {"namespace fs = std::filesystem;\n", {}},
      {"// namespace pc {\n/* namespace pc { */\nconst char* s = \"namespace pc {\";\n", {}},
      {"struct S { char c = '{'; };\nnamespace web {\n}\n", {"web"}},
      {"#include <x>\nnamespace a {} namespace b {}\n", {"a", "b"}},
      {"int n = 1'000; struct T {\nnamespace inner {}\n};\nnamespace c {}\n", {"c"}},
  };
  for (const Case& c : cases) {
    std::istringstream text(c.text);
    EXPECT_EQ(outer_namespaces(text), c.outer) << c.text;
  }
}

TEST(LayersTest, AFolderNamesItsNamespace) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"machine/machine.h", "pc"},
      {"hosts/host_run.h", "hosts"},
      {"hosts/window/window_backend.h", "window"},  // the nearer folder
      {"display/frame_scaler.h", "display"},
      {"lib/stop_signals/stop_signals.h", "stop_signals"},
      {"lib/standard_descriptors/standard_descriptors.h", "standard_descriptors"},
      {"programs/recipe.h", "programs"},
      {"programs/gyrate4/tga.h", "gyrate4"},
      {"tools/capture/capture.h", "capture"},
      {"recording/screen_recorder.h", "recording"},
      {"lib/loose.h", std::nullopt},  // straight in lib/: no library's folder
      {"tests/any_tests.h", std::nullopt},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(namespace_for(path), name) << path;
}

}  // namespace
