// The check of what the build made: every clip the game names exists as a WAV file and in its
// packed bank, none clips, none is silent, effects share one loudness, loops are whole bars
// and seamless, a few clips sound like what they are called, and a second run of the tool
// gives the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/platform/bundle.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include "tools/soundgen/analysis.hpp"
#include "tools/soundgen/recipe.hpp"
#include "tools/soundgen/render.hpp"
#include "tools/soundgen/wav.hpp"

namespace soundgen {
namespace {
namespace fs = std::filesystem;

// An Ogg Vorbis clip decoded whole (the first channel).
Wav decode_vorbis(const std::string& bytes, const std::string& what) {
  // Reading state for the callback. It points at bytes, so the string must outlive the decoding,
  // and at only moves forward.
  struct Reader { const std::string* b; size_t at = 0; } r{&bytes};
  ov_callbacks io{};
  // The other callbacks stay null: without a seek function vorbisfile treats the data as a stream
  // to be read front to back, and without a close function ov_clear leaves the source alone.
  io.read_func = [](void* p, size_t size, size_t n, void* src) -> size_t {
    auto* rd = static_cast<Reader*>(src);
    // The copy is capped at what is left, so at never passes the end of the string. Once all is
    // read k is 0, which tells the library that the data has ended.
    const size_t k = std::min(size * n, rd->b->size() - rd->at);
    std::memcpy(p, rd->b->data() + rd->at, k);
    rd->at += k;
    // As with fread the result counts whole items, not bytes. The test for zero keeps the division
    // valid.
    return size ? k / size : 0;
  };
  OggVorbis_File vf;
  if (ov_open_callbacks(&r, &vf, nullptr, 0, io) != 0) throw WavError(what + " is not Ogg Vorbis");
  Wav w;
  const vorbis_info* vi = ov_info(&vf, -1);
  w.sample_rate = int(vi->rate);
  w.channels = vi->channels;
  for (;;) {
    float** pcm;
    int section;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    // Zero is the end of the stream and a negative value an error. Both stop the loop, so a stream
    // that breaks off gives too few samples, which the bank test notices when it compares the
    // counts.
    if (n <= 0) break;
    // The pcm buffers belong to the decoder and are reused by the next read, so the values are
    // copied out at once.
    for (long i = 0; i < n; ++i) w.samples.push_back(pcm[0][i]);
  }
  ov_clear(&vf);
  return w;
}

// A file that cannot be opened gives an empty string and no exception, so callers that care have
// to check that it exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The recipes are read once for the whole suite and shared by its tests, which get them only as a
// const reference. No test can therefore change what a later one sees.
class SoundOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { recipes_ = new Recipes(load_recipes(MZ_SOUND_RECIPES)); }
  static void TearDownTestSuite() {
    delete recipes_;
    recipes_ = nullptr;
  }
  static const Recipes& recipes() { return *recipes_; }
  static fs::path wav_path(const Clip& c) { return fs::path(MZ_SOUND_OUT) / c.bank / (c.name + ".wav"); }
  static Wav load(const Clip& c) { return read_wav(wav_path(c)); }
  // Throws for an unknown name instead of returning null, so a name in a test table that has lost
  // its recipe fails with a message that says which one.
  static const Clip& clip(const std::string& name) {
    const Clip* c = recipes().find(name);
    if (!c) throw std::runtime_error("no recipe for " + name);
    return *c;
  }
  static Recipes* recipes_;
};
Recipes* SoundOutput::recipes_ = nullptr;

TEST_F(SoundOutput, RecipesMatchTheNamesTheGamePlays) {
  // Both sides are gathered as BANK/NAME strings and then compared in both directions: a clip
  // without a recipe and a recipe without a use are separate failures.
  std::set<std::string> required, made;
  std::ifstream in(MZ_SOUND_REQUIRED);
  ASSERT_TRUE(in) << MZ_SOUND_REQUIRED << " cannot be read";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Counted before comments and blank lines are skipped, so that the number in a message is the
    // real line of the list.
    ++n;
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("bgm/", 0) != 0 && line.rfind("se/", 0) != 0) {
      ADD_FAILURE() << MZ_SOUND_REQUIRED << ":" << n << ": \"" << line << "\" is not bgm/NAME or se/NAME";
      continue;
    }
    // insert reports false in second when the name was already there, which is how a repeated line
    // is found.
    EXPECT_TRUE(required.insert(line).second) << MZ_SOUND_REQUIRED << ":" << n << ": " << line << " is listed twice";
  }
  for (const Clip& c : recipes().clips) made.insert(c.bank + "/" + c.name);
  for (const std::string& r : required) EXPECT_TRUE(made.count(r)) << r << " is played by the game but has no recipe";
  for (const std::string& m : made) EXPECT_TRUE(required.count(m)) << m << " has a recipe but is not listed as used";
}

TEST_F(SoundOutput, EveryClipIsWrittenAndPackedInItsBank) {
  std::map<std::string, std::set<std::string>> expected;
  for (const Clip& c : recipes().clips) expected[c.bank].insert(c.name);
  for (const char* bank : {"bgm", "se"}) {
    SCOPED_TRACE(bank);
    fs::path file = fs::path(MZ_STREAMING_DIR) / bank;
    auto b = engine::Bundle::open(file);
    ASSERT_TRUE(b) << file << " is missing or corrupt; build the sound_banks target";
    auto names = b->asset_names();
    // Compared as whole sets, so a leftover clip in the bank fails just as a missing one does.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected[bank]);
    for (const std::string& name : expected[bank]) {
      fs::path wav = fs::path(MZ_SOUND_OUT) / bank / (name + ".wav");
      ASSERT_TRUE(fs::exists(wav)) << wav;
      // The bank holds the clip as Ogg Vorbis: every sample of the WAV, at its rate, in one
      // channel, as loud, and not clipping (the encoding is lossy: noise is coded as noise, so the
      // waveforms themselves may differ).
      Wav w = parse_wav(slurp(wav), std::string(bank) + "/" + name);
      Wav v = decode_vorbis(*b->bytes(name), std::string(bank) + "/" + name);
      EXPECT_EQ(v.sample_rate, recipes().sample_rate) << name;
      EXPECT_EQ(v.channels, 1) << name;
      // This has to be an ASSERT: the loop below indexes the decoded samples by the length of the
      // WAV.
      ASSERT_EQ(v.samples.size(), w.samples.size()) << name;
      double wav_energy = 0, ogg_energy = 0, peak = 0;
      for (size_t i = 0; i < w.samples.size(); ++i) {
        wav_energy += w.samples[i] * w.samples[i];
        ogg_energy += v.samples[i] * v.samples[i];
        peak = std::max(peak, std::fabs(v.samples[i]));
      }
      // The ratio of the energies in decibels. A ratio of 1.25 is 0.97 dB and passes, 1.3 is 1.14
      // dB and fails. The floor under the WAV's energy avoids a division by zero for a silent
      // file.
      EXPECT_NEAR(10 * std::log10(ogg_energy / std::max(wav_energy, 1e-12)), 0.0, 1.0) << name << ": not as loud as " << wav;
      // Lossy coding can push a peak above that of the WAV, so the decoded samples are measured
      // and not only the source.
      EXPECT_LT(peak, 1.0) << name << ": clips once encoded";
    }
  }
}

TEST_F(SoundOutput, LevelsLengthsAndEnds) {
  const Recipes& r = recipes();
  const double fs = r.sample_rate;
  for (const Clip& c : r.clips) {
    SCOPED_TRACE(c.bank + "/" + c.name);
    Wav w = load(c);
    const auto& x = w.samples;
    const double secs = static_cast<double>(x.size()) / fs;
    EXPECT_LE(peak_db(x), -1.0) << "clips or nearly clips";
    // Music is held to loop length, integrated loudness and a smooth seam. Effects are held to
    // short-term loudness and quiet ends, since they are not checked as loops.
    if (c.is_music()) {
      const MusicRecipe& m = std::get<MusicRecipe>(c.recipe);
      // Compared exactly in samples: one sample too many or too few would shift the beat a little
      // at each repeat.
      EXPECT_EQ(x.size(), loop_samples(m, fs)) << "a loop is a whole number of bars";
      EXPECT_GE(secs, 20.0);
      EXPECT_LE(secs, 40.0);
      EXPECT_NEAR(integrated_loudness_db(x, fs), r.bgm_loudness_db, 2.0);
      Seam s = seam(x, fs);
      EXPECT_FALSE(s.clicks()) << "the loop clicks where it wraps: a step of " << s.jump << " among steps up to "
                               << s.local_step;
      EXPECT_GT(s.head_db, s.loop_db - 20) << "the loop starts from near silence";
      EXPECT_GT(s.tail_db, s.loop_db - 20) << "the loop fades out before its end";
    } else {
      EXPECT_GE(secs, 0.05);
      EXPECT_LE(secs, 3.5);
      EXPECT_NEAR(short_term_loudness_db(x, fs), r.se_loudness_db, 2.0);
      // With 16-bit samples scaled by 32768 this lets the first sample be at most 32 steps away
      // from zero; the last sample has the same limit.
      EXPECT_LT(std::abs(x.front()), 1e-3) << "starts with a click";
      EXPECT_LT(std::abs(x.back()), 1e-3) << "ends with a click";
    }
  }
}

// A few clips checked for what they should sound like, from their spectrum and envelope.
TEST_F(SoundOutput, SoundsAreWhatTheirNamesSay) {
  const double fs = recipes().sample_rate;
  // Level between two times in seconds, turned into sample indexes: at 32000 Hz a time of 0.5 s is
  // index 16000.
  auto db = [&](const Wav& w, double t0, double t1) {
    return rms_db(w.samples, static_cast<size_t>(t0 * fs), static_cast<size_t>(t1 * fs));
  };
  auto length = [&](const Wav& w) { return static_cast<double>(w.samples.size()) / fs; };
  struct Case {
    const char* name;
    const char* claim;
    std::function<void(const Wav&)> check;
  };
  // Each check captures fs, db and length by reference, so the table must not outlive this
  // function. Flatness separates tones from noise: it is near 0 when the energy sits in a few
  // peaks and grows towards 1 as it spreads evenly.
  const std::vector<Case> cases = {
      {"bell", "a high, tonal ring that dies away",
       [&](const Wav& w) {
         Spectrum sp = spectrum(w.samples, fs);
         EXPECT_GT(sp.dominant(20, fs / 2), 1200);
         EXPECT_LT(sp.flatness(100, 12000), 0.02);
         // The last half second must lie 20 dB below the first 0.3 s, that is, at less than a
         // tenth of its amplitude.
         EXPECT_LT(db(w, length(w) - 0.5, length(w)), db(w, 0, 0.3) - 20);
       }},
      {"stage10_err", "a low, harsh buzz in two pulses",
       [&](const Wav& w) {
         Spectrum sp = spectrum(w.samples, fs);
         EXPECT_LT(sp.dominant(20, fs / 2), 250);
         EXPECT_GT(sp.band_share(800, 4000), 0.05) << "too pure to be harsh";
         // The short window around 0.2 s must be 15 dB below the first pulse, under about 0.18 of
         // its amplitude.
         EXPECT_LT(db(w, 0.19, 0.21), db(w, 0.05, 0.15) - 15) << "no gap between the pulses";
       }},
      {"spray", "a steady, bright hiss",
       [&](const Wav& w) {
         Spectrum sp = spectrum(w.samples, fs);
         EXPECT_GT(sp.centroid(20, fs / 2), 4000);
         EXPECT_GT(sp.flatness(100, 12000), 0.3);
         // Two windows a little apart may differ by 3 dB at most, which is what makes the hiss
         // steady.
         EXPECT_NEAR(db(w, 0.3, 0.5), db(w, 0.6, 0.8), 3);
       }},
      {"don", "a deep drum",
       [&](const Wav& w) {
         Spectrum sp = spectrum(w.samples, fs);
         EXPECT_LT(sp.dominant(20, fs / 2), 150);
         EXPECT_LT(sp.centroid(20, fs / 2), 400);
       }},
      {"pera", "a short papery rustle",
       [&](const Wav& w) {
         Spectrum sp = spectrum(w.samples, fs);
         EXPECT_GT(sp.centroid(20, fs / 2), 2000);
         EXPECT_GT(sp.flatness(100, 12000), 0.2);
         EXPECT_LT(length(w), 0.5);
       }},
      {"clear", "a jingle that rises",
       [&](const Wav& w) {
         // Rising means that the strongest frequency of a late window is above that of an early
         // one. Both searches use the same band, so energy outside it cannot decide the result.
         EXPECT_LT(spectrum(w.samples, fs, 0.0, 0.15).dominant(800, 3000),
                   spectrum(w.samples, fs, 0.62, 0.9).dominant(800, 3000));
         EXPECT_GT(length(w), 1.5);
       }},
      {"get", "a sparkle that rises",
       [&](const Wav& w) {
         EXPECT_LT(spectrum(w.samples, fs, 0.0, 0.06).dominant(800, 3000),
                   spectrum(w.samples, fs, 0.25, 0.45).dominant(800, 3000));
       }},
      {"up", "a short rising pop",
       [&](const Wav& w) {
         // The whole pop lasts less than 0.2 s, so the windows are only 20 and 50 ms long.
         EXPECT_LT(spectrum(w.samples, fs, 0.0, 0.02).dominant(300, 3000),
                   spectrum(w.samples, fs, 0.05, 0.1).dominant(300, 3000));
         EXPECT_LT(length(w), 0.2);
       }},
      {"btn", "a short click", [&](const Wav& w) { EXPECT_LT(length(w), 0.2); }},
      {"pura_btn", "a short click", [&](const Wav& w) { EXPECT_LT(length(w), 0.2); }},
      {"keyboard1", "a short click", [&](const Wav& w) { EXPECT_LT(length(w), 0.2); }},
      {"water", "water: noisy with bubbles, sustained",
       [&](const Wav& w) {
         EXPECT_GT(spectrum(w.samples, fs).flatness(100, 12000), 0.1);
         EXPECT_GT(length(w), 0.8);
       }},
      {"semi_1", "an afternoon with cicadas: steady energy in the cicadas' band",
       [&](const Wav& w) { EXPECT_GT(spectrum(w.samples, fs).band_share(3000, 8000), 0.02); }},
      {"yuhi", "evening cicadas around 4 to 6 kHz",
       [&](const Wav& w) { EXPECT_GT(spectrum(w.samples, fs).band_share(4000, 6000), 0.01); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.claim);
    c.check(load(clip(c.name)));
  }
}

TEST_F(SoundOutput, ASecondRunWritesTheSameBytes) {
  fs::path again = fs::path(MZ_SOUND_SCRATCH) / "again";
  // An earlier run that stopped at an ASSERT never reached the cleanup at the end, and its files
  // would show up in the listing below.
  fs::remove_all(again);
  // The paths are quoted so that spaces in them survive the shell.
  std::string cmd =
      std::string("\"") + MZ_SOUNDGEN_EXE + "\" \"" + MZ_SOUND_RECIPES + "\" \"" + again.string() + "\" > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  size_t compared = 0;
  for (const char* bank : {"bgm", "se"}) {
    std::set<std::string> first, second;
    for (auto& e : fs::directory_iterator(fs::path(MZ_SOUND_OUT) / bank)) first.insert(e.path().filename().string());
    for (auto& e : fs::directory_iterator(again / bank)) second.insert(e.path().filename().string());
    EXPECT_EQ(first, second) << bank;
    for (const std::string& f : first) {
      // A name found on one side only has already failed the set comparison above.
      if (!second.count(f)) continue;
      // A plain comparison inside EXPECT_TRUE keeps the binary contents of both files out of the
      // failure message.
      EXPECT_TRUE(slurp(fs::path(MZ_SOUND_OUT) / bank / f) == slurp(again / bank / f))
          << bank << "/" << f << " differs from a fresh run (are the built banks out of date?)";
      ++compared;
    }
  }
  // Without this count two empty folders would compare as equal and the test would pass. It also
  // ties the number of files to the number of recipes.
  EXPECT_EQ(compared, recipes().clips.size());
  fs::remove_all(again);
}

}  // namespace
}  // namespace soundgen
