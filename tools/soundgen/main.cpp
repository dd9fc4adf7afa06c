// mz_soundgen: synthesises every clip of the "bgm" and "se" banks from the recipes.
//
//   mz_soundgen RECIPES OUT_DIR [NAME...]   write OUT_DIR/bgm/NAME.wav and OUT_DIR/se/NAME.wav
//                                          (all clips, or only the named ones); WAV files of
//                                          clips that no longer have a recipe are removed
//   mz_soundgen --describe RECIPES DIR [NAME...]
//                                          print a text picture of the written clips, and for
//                                          music the level of each part in the final mix
//
// The output depends on the recipes alone: no clock, no outside randomness.
#include <cstdio>
#include <filesystem>
#include <set>

#include "tools/soundgen/analysis.hpp"
#include "tools/soundgen/render.hpp"
#include "tools/soundgen/wav.hpp"

namespace fs = std::filesystem;
using namespace soundgen;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: mz_soundgen RECIPES OUT_DIR [NAME...]\n"
               "       mz_soundgen --describe RECIPES OUT_DIR [NAME...]\n");
  return 2;
}

bool wanted(const std::set<std::string>& only, const std::string& name) { return only.empty() || only.count(name); }

int generate(const Recipes& r, const fs::path& out, const std::set<std::string>& only) {
  std::set<fs::path> keep;
  for (const char* bank : {"bgm", "se"}) fs::create_directories(out / bank);
  size_t bytes = 0, count = 0;
  for (const Clip& c : r.clips) {
    fs::path file = out / c.bank / (c.name + ".wav");
    keep.insert(file);
    if (!wanted(only, c.name)) continue;
    auto pcm = to_pcm16(render_clip(r, c));
    write_wav(file, pcm, r.sample_rate);
    bytes += pcm.size() * 2 + 44;
    ++count;
  }
  if (only.empty()) {
    for (const char* bank : {"bgm", "se"})
      for (auto& e : fs::directory_iterator(out / bank))
        if (e.path().extension() == ".wav" && !keep.count(e.path())) {
          std::printf("mz_soundgen: removing %s (no recipe)\n", e.path().c_str());
          fs::remove(e.path());
        }
  }
  std::printf("mz_soundgen: %zu clips, %.1f MB in %s\n", count, static_cast<double>(bytes) / 1e6, out.c_str());
  return 0;
}

// Each part rendered alone with the gain that the whole mix received, so the numbers say how
// loud that part is in the finished loop.
void describe_parts(const Recipes& r, const Clip& c) {
  const MusicRecipe& m = std::get<MusicRecipe>(c.recipe);
  const double fs = r.sample_rate;
  double gain_db = r.bgm_loudness_db - integrated_loudness_db(render_music(m, fs, c.seed), fs);
  for (size_t i = 0; i < m.parts.size(); ++i) {
    MusicRecipe solo = m;
    for (size_t j = 0; j < solo.parts.size(); ++j)
      if (j != i) solo.parts[j].gain_db = -200;
    auto x = render_music(solo, fs, c.seed);
    static const char* kKinds[] = {"chords", "arp", "bass", "melody", "drums", "cicada"};
    std::printf("  part %zu %-7s %-10s loudness %6.1f dB  peak %6.1f dBFS  centroid %5.0f Hz\n", i,
                kKinds[static_cast<int>(m.parts[i].kind)], m.parts[i].instrument.c_str(),
                integrated_loudness_db(x, fs) + gain_db, peak_db(x) + gain_db, spectrum(x, fs).centroid(20, fs / 2));
  }
}

int describe_all(const Recipes& r, const fs::path& out, const std::set<std::string>& only) {
  int rc = 0;
  for (const Clip& c : r.clips) {
    if (!wanted(only, c.name)) continue;
    fs::path file = out / c.bank / (c.name + ".wav");
    try {
      Wav w = read_wav(file);
      std::printf("%s/%s\n%s", c.bank.c_str(), describe(c.name, w.samples, w.sample_rate, c.is_music()).c_str(),
                  ("  about: " + c.about + "\n").c_str());
      if (c.is_music()) describe_parts(r, c);
    } catch (const WavError& e) {
      std::fprintf(stderr, "mz_soundgen: %s\n", e.what());
      rc = 1;
    }
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool describe_mode = !args.empty() && args[0] == "--describe";
  if (describe_mode) args.erase(args.begin());
  if (args.size() < 2) return usage();
  std::set<std::string> only(args.begin() + 2, args.end());
  try {
    Recipes r = load_recipes(args[0]);
    for (const std::string& n : only)
      if (!r.find(n)) {
        std::fprintf(stderr, "mz_soundgen: %s has no clip \"%s\"\n", args[0].c_str(), n.c_str());
        return 2;
      }
    return describe_mode ? describe_all(r, args[1], only) : generate(r, args[1], only);
  } catch (const RecipeError& e) {
    std::fprintf(stderr, "mz_soundgen: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mz_soundgen: %s\n", e.what());
    return 1;
  }
}
