// The layers, read from the source tree: every #include of every .cpp and .h against the
// table in tests/layers/layers.txt, and every library's include directories in the CMake
// files. A crossing fails with the file, the line and the layers it crosses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KV_SOURCE_DIR;

struct Layer {
  std::set<std::string> may_include;  // layer names; "*" for any
  bool std_only = false;
};

struct Table {
  std::map<std::string, Layer> layers;
  std::map<std::string, std::string> paths;  // file or folder -> layer
  std::vector<std::string> errors;

  // The layer of a path relative to the source tree: the longest listed path that is the
  // path itself or a folder above it; "" for none.
  std::string LayerOf(const std::string& path) const {
    std::string best_path, best;
    for (const auto& [p, layer] : paths) {
      const bool inside = path == p || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 && path[p.size()] == '/');
      if (inside && p.size() > best_path.size()) {
        best_path = p;
        best = layer;
      }
    }
    return best;
  }
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

Table ReadTable() {
  Table t;
  std::ifstream in(kSource / "tests" / "layers" / "layers.txt");
  if (!in) t.errors.push_back("tests/layers/layers.txt cannot be read");
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    line = line.substr(0, line.find('#'));
    if (Words(line).empty()) continue;
    const auto eq = line.find('=');
    const auto colon = line.find(':', eq == std::string::npos ? 0 : eq);
    const std::vector<std::string> name = Words(line.substr(0, eq));
    if (eq == std::string::npos || colon == std::string::npos || name.size() != 1) {
      t.errors.push_back("layers.txt:" + std::to_string(number) + ": not LAYER = PATH... : LAYER...");
      continue;
    }
    Layer& layer = t.layers[name[0]];
    for (const std::string& w : Words(line.substr(colon + 1))) {
      if (w == "std")
        layer.std_only = true;
      else
        layer.may_include.insert(w);
    }
    for (const std::string& p : Words(line.substr(eq + 1, colon - eq - 1))) t.paths[p] = name[0];
  }
  for (const auto& [name, layer] : t.layers)
    for (const std::string& other : layer.may_include)
      if (other != "*" && t.layers.count(other) == 0)
        t.errors.push_back("layers.txt: layer " + name + " lists " + other + ", which is no layer");
  return t;
}

// Every file of the tree with the given extensions, relative to it, without the build
// directories (build*, out) and hidden folders.
std::vector<std::string> SourceFiles(const std::set<std::string>& extensions, const std::set<std::string>& names = {}) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(kSource); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      const bool top = it.depth() == 0;
      if (name.front() == '.' || (top && (name.rfind("build", 0) == 0 || name == "out"))) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    if (extensions.count(it->path().extension().string()) || names.count(name))
      files.push_back(fs::relative(it->path(), kSource).generic_string());
  }
  return files;
}

TEST(Layers, TheTableIsWellFormed) {
  const Table t = ReadTable();
  EXPECT_THAT(t.errors, testing::IsEmpty());
  EXPECT_FALSE(t.layers.empty());
}

TEST(Layers, EveryIncludeStaysWithinItsLayers) {
  const Table t = ReadTable();
  ASSERT_THAT(t.errors, testing::IsEmpty());
  const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  const std::regex angled(R"re(^\s*#\s*include\s*<([^>]+)>)re");
  std::vector<std::string> crossings;
  int includes = 0;
  for (const std::string& file : SourceFiles({".cpp", ".h"})) {
    const std::string own = t.LayerOf(file);
    if (own.empty()) {
      crossings.push_back(file + ": in no layer of tests/layers/layers.txt");
      continue;
    }
    const Layer& layer = t.layers.at(own);
    std::ifstream in(kSource / file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch m;
      const std::string where = file + ":" + std::to_string(number) + ": " + own + " includes ";
      if (std::regex_search(line, m, quoted)) {
        ++includes;
        if (layer.may_include.count("*")) continue;
        const std::string target = t.LayerOf(m[1].str());
        if (target.empty())
          crossings.push_back(where + m[1].str() + ", which is in no layer");
        else if (target != own && layer.may_include.count(target) == 0)
          crossings.push_back(where + m[1].str() + " (" + target + ")");
      } else if (layer.std_only && std::regex_search(line, m, angled)) {
        const std::string header = m[1].str();
        if (header.find_first_of("./") != std::string::npos)
          crossings.push_back(where + "<" + header + ">, not of the C++ standard library");
      }
    }
  }
  EXPECT_GT(includes, 100);
  EXPECT_THAT(crossings, testing::IsEmpty());
}

// A library's include directory is its own (kv_headers in cmake/kelvarondis.cmake), never
// the whole source tree; only tests, fuzz targets and benchmarks see that.
TEST(Layers, NoLibraryExportsTheWholeSourceTree) {
  const std::regex whole_tree(R"re(include_directories\s*\([^)]*\$\{(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR)\}[)\s])re");
  std::vector<std::string> found;
  for (const std::string& file : SourceFiles({".cmake"}, {"CMakeLists.txt"})) {
    if (file.rfind("tests/", 0) == 0 || file.rfind("fuzz/", 0) == 0 || file.rfind("bench/", 0) == 0) continue;
    std::ifstream in(kSource / file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), whole_tree); it != std::sregex_iterator(); ++it)
      found.push_back(file + ": " + it->str());
  }
  EXPECT_THAT(found, testing::IsEmpty());
}

}  // namespace
