// Synthesis behaviour that is easy to get wrong: what rings over a loop's end must come back
// at its start, swing must move the off-beats, and mastering must keep the ceiling and the
// loudness target.
#include <gtest/gtest.h>

#include "tools/soundgen/analysis.hpp"
#include "tools/soundgen/render.hpp"

namespace soundgen {
namespace {

constexpr double kFs = 32000;

// A loop of `bars` bars of C major with no parts yet and no reverb.
MusicRecipe tiny_loop(double bpm, int bars) {
  MusicRecipe m;
  m.bpm = bpm;
  m.bars = bars;
  for (int b = 0; b < bars; ++b) m.chords.push_back({b * 4.0, 4.0, parse_chord("C")});
  m.reverb.on = false;
  return m;
}

Part melody(const std::string& instrument, const std::string& notes) {
  Part p;
  p.kind = Part::Kind::Melody;
  p.instrument = instrument;
  p.reverb = 0;
  p.melody = parse_notes(notes, "test", 4);
  return p;
}

Part drums(const std::string& drum, const std::string& hits, int bars) {
  Part p;
  p.kind = Part::Kind::Drums;
  p.instrument = drum;
  p.reverb = 0;
  // Hits are beats of one bar, space-separated: "0 0.5".
  size_t at = 0;
  while (at < hits.size()) {
    size_t end = hits.find(' ', at);
    if (end == std::string::npos) end = hits.size();
    p.rhythm.push_back({std::stod(hits.substr(at, end - at)), 1.0, 1.0, ""});
    at = end + 1;
  }
  p.every = bars;  // only the first bar
  return p;
}

// The raw mix has no set level: bring its peak to a fixed height so thresholds mean the same.
std::vector<double> normalised(std::vector<double> x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  if (peak > 0)
    for (double& v : x) v *= 0.5 / peak;
  return x;
}

TEST(Loop, ANoteHeldOverTheEndRingsOnAtTheStart) {
  MusicRecipe m = tiny_loop(240, 2);  // 2 s
  m.parts.push_back(melody("pad", "r/7 C4/1"));
  auto x = normalised(render_music(m, kFs, 1));
  Seam s = seam(x, kFs);
  EXPECT_GT(s.head_db, s.loop_db - 12) << "the release of the last note is missing at the start";
  EXPECT_FALSE(s.clicks()) << "the loop clicks where it wraps";
}

TEST(Loop, TheReverbTailOfTheLastHitWrapsToTheStart) {
  struct Case {
    bool reverb;
    bool head_sounds;
  };
  for (const Case& c : std::vector<Case>{{false, false}, {true, true}}) {
    SCOPED_TRACE(c.reverb ? "with reverb" : "dry");
    MusicRecipe m = tiny_loop(240, 2);
    Part hit = drums("woodblock", "3.5", 2);
    hit.offset = 1;  // in the second (last) bar only
    hit.reverb = 1.0;
    m.parts.push_back(hit);
    m.reverb = {c.reverb, 0.9, 0.3, 1.0, 0.0};
    auto x = normalised(render_music(m, kFs, 1));
    Seam s = seam(x, kFs);
    if (c.head_sounds) {
      EXPECT_GT(s.head_db, s.tail_db - 6) << "the tail does not go on at the start";
      EXPECT_FALSE(s.clicks());
    } else {
      EXPECT_LT(s.head_db, -100);
    }
  }
}

TEST(Loop, SwingDelaysTheOffBeat) {
  struct Case {
    double swing, expected_beat;
  };
  for (const Case& c : std::vector<Case>{{0.0, 0.5}, {1.0 / 3.0, 2.0 / 3.0}}) {
    SCOPED_TRACE(c.swing);
    MusicRecipe m = tiny_loop(60, 2);
    m.swing = c.swing;
    m.parts.push_back(drums("woodblock", "0 0.5", 2));
    auto x = render_music(m, kFs, 1);
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    size_t onset = static_cast<size_t>(0.25 * kFs);
    while (onset < x.size() && std::abs(x[onset]) < 0.05 * peak) ++onset;
    EXPECT_NEAR(static_cast<double>(onset) / kFs, c.expected_beat, 0.01);  // one beat is a second
  }
}

TEST(Mastering, EffectsReachTheTargetAndStayBelowTheCeiling) {
  Recipes r;
  auto effect = [](Layer layer, double length) {
    EffectRecipe e;
    e.length = length;
    e.layers.push_back(layer);
    Clip c;
    c.name = "fixture";
    c.bank = "se";
    c.recipe = e;
    return c;
  };
  Layer quiet_tone;
  quiet_tone.dur = 0.5;
  quiet_tone.gain_db = -50;
  quiet_tone.body = ToneLayer{};
  Layer click;  // a few milliseconds of energy: hard to make loud without clipping
  click.dur = 0.1;
  ModalLayer m;
  m.freq = 3000;
  m.partials = {{1, 1, 0.004}};
  click.body = m;
  Layer loud_noise;
  loud_noise.dur = 1.0;
  loud_noise.gain_db = 20;
  loud_noise.body = NoiseLayer{};
  struct Case {
    const char* what;
    Clip clip;
    bool reaches_target;
  };
  for (const Case& c : std::vector<Case>{{"a quiet tone", effect(quiet_tone, 0.5), true},
                                         {"a sharp click", effect(click, 0.1), false},
                                         {"loud noise", effect(loud_noise, 1.0), true}}) {
    SCOPED_TRACE(c.what);
    auto x = render_clip(r, c.clip);
    EXPECT_LE(peak_db(x), r.peak_ceiling_db + 1e-9);
    if (c.reaches_target) {
      EXPECT_NEAR(short_term_loudness_db(x, r.sample_rate), r.se_loudness_db, 0.5);
    }
    EXPECT_EQ(x.front(), 0.0);
    EXPECT_EQ(x.back(), 0.0);
  }
}

TEST(Mastering, SilenceIsAnError) {
  Recipes r;
  EffectRecipe e;
  e.length = 0.2;
  Layer l;
  l.gain_db = -80;
  ModalLayer m;
  m.freq = 15000;  // above the highest partial the resonator keeps at this rate: renders nothing
  m.partials = {{1, 1, 0.1}};
  l.body = m;
  l.dur = 0.2;
  e.layers.push_back(l);
  Clip c;
  c.name = "mute";
  c.bank = "se";
  c.recipe = e;
  EXPECT_THROW(render_clip(r, c), RecipeError);
}

}  // namespace
}  // namespace soundgen
