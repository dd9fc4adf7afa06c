// Packs a folder's files into one resource bundle: mz_bundle [--vorbis Q] OUT_FILE DIR [DIR...].
// Asset names are file names without extension ("SAVEDATA.csv" -> "SAVEDATA"), so scripts
// address them the way the sheets and clips are named. With --vorbis, every .wav file is stored
// as Ogg Vorbis of quality Q (-0.1 .. 1), encoded in a few threads.
#include "engine/platform/bundle.hpp"
#include "tools/bundle/vorbis.hpp"

#include <atomic>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  float vorbis = -1;
  bool encode = false;
  if (argc > 2 && std::string(argv[1]) == "--vorbis") {
    encode = true;
    vorbis = std::strtof(argv[2], nullptr);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: mz_bundle [--vorbis QUALITY] OUT_FILE DIR [DIR...]\n");
    return 2;
  }
  std::vector<size_t> wavs;  // assets to encode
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
      if (encode && f.extension() == ".wav") wavs.push_back(assets.size());
      assets.emplace_back(name, ss.str());
    }
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::min<size_t>(4, wavs.size()); ++t)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < wavs.size();) {
        auto& [name, bytes] = assets[wavs[i]];
        std::string error;
        auto ogg = wav_to_vorbis(bytes, vorbis, error);
        if (!ogg) {
          std::fprintf(stderr, "mz_bundle: %s cannot be encoded: %s\n", name.c_str(), error.c_str());
          failed = true;
          continue;
        }
        bytes = std::move(*ogg);
      }
    });
  for (auto& t : threads) t.join();
  if (failed) return 1;
  if (!engine::Bundle::write(argv[1], assets)) {
    std::fprintf(stderr, "mz_bundle: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
