// Packs a folder's files into one resource bundle: mz_bundle OUT_FILE DIR [DIR...].
// Asset names are file names without extension ("SAVEDATA.csv" -> "SAVEDATA"), so scripts
// address them the way the sheets and clips are named.
#include "engine/platform/bundle.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mz_bundle OUT_FILE DIR [DIR...]\n");
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> assets;
  std::set<std::string> seen;
  for (int i = 2; i < argc; ++i) {
    if (!fs::is_directory(argv[i])) {
      std::fprintf(stderr, "mz_bundle: %s is not a folder\n", argv[i]);
      return 2;
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(argv[i]))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());  // the same input gives the same bytes
    for (auto& f : files) {
      std::string name = f.stem().string();
      if (!seen.insert(name).second) {
        std::fprintf(stderr, "mz_bundle: two assets are named %s (%s)\n", name.c_str(), f.c_str());
        return 2;
      }
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      assets.emplace_back(name, ss.str());
    }
  }
  if (!engine::Bundle::write(argv[1], assets)) {
    std::fprintf(stderr, "mz_bundle: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
