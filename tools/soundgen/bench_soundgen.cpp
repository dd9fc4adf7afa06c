// How long the sound banks take to synthesise (the whole step runs at every build that
// touches the recipes, so it should stay well under 20 s on one core), and the cost of the
// two kinds of clip.
#include <benchmark/benchmark.h>

#include "tools/soundgen/render.hpp"

namespace {

const soundgen::Recipes& recipes() {
  static const soundgen::Recipes r = soundgen::load_recipes(MZ_SOUND_RECIPES);
  return r;
}

void render_bank(benchmark::State& state, bool music) {
  for (auto _ : state) {
    size_t samples = 0;
    for (const auto& c : recipes().clips)
      if (c.is_music() == music) samples += soundgen::render_clip(recipes(), c).size();
    benchmark::DoNotOptimize(samples);
  }
}

void BM_AllEffects(benchmark::State& state) { render_bank(state, false); }
void BM_AllMusic(benchmark::State& state) { render_bank(state, true); }

BENCHMARK(BM_AllEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllMusic)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
