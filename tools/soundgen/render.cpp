// Mastering: one loudness for every effect, another for every loop, peaks kept below the ceiling
// by a soft knee (only the few samples above the knee are bent) rather than by turning the
// whole clip down, so that loudness stays even across the bank.
#include "tools/soundgen/render.hpp"

#include <algorithm>

#include "tools/soundgen/analysis.hpp"

namespace soundgen {

namespace {

void soft_limit(std::vector<double>& x, double ceiling) {
  const double knee = 0.6 * ceiling, room = ceiling - knee;
  for (double& v : x) {
    double a = std::abs(v);
    if (a > knee) v = std::copysign(knee + room * std::tanh((a - knee) / room), v);
  }
}

}  // namespace

std::vector<double> render_clip(const Recipes& r, const Clip& c) {
  const double fs = r.sample_rate;
  const bool music = c.is_music();
  std::vector<double> x = music ? render_music(std::get<MusicRecipe>(c.recipe), fs, c.seed)
                                : render_effect(std::get<EffectRecipe>(c.recipe), fs);
  auto loudness = [&](const std::vector<double>& v) {
    return music ? integrated_loudness_db(v, fs) : short_term_loudness_db(v, fs);
  };
  const double target = music ? r.bgm_loudness_db : r.se_loudness_db;
  const double ceiling = db_to_gain(r.peak_ceiling_db);
  if (loudness(x) < -150) throw RecipeError("clip \"" + c.name + "\" renders as silence");
  for (int pass = 0; pass < 6; ++pass) {
    double g = db_to_gain(target - loudness(x));
    for (double& v : x) v *= g;
    if (db_to_gain(peak_db(x)) <= ceiling) break;
    soft_limit(x, ceiling);
  }
  double peak = db_to_gain(peak_db(x));
  if (peak > ceiling)
    for (double& v : x) v *= ceiling / peak;
  return x;
}

std::vector<int16_t> to_pcm16(const std::vector<double>& x) {
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp<long>(std::lround(x[i] * 32767.0), -32767, 32767));
  return out;
}

}  // namespace soundgen
