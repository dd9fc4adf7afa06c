#pragma once
// Turns recipes into finished clips: the effect mixer (layers, then filters, reverb, fades),
// the music sequencer (chords, bass, arpeggios, melody, drums, cicadas on a looping track), and
// the mastering that brings every effect to one loudness and every loop to another while
// keeping each peak under the ceiling.
#include <cstdint>
#include <vector>

#include "tools/soundgen/recipe.hpp"

namespace soundgen {

// Raw mixes, before loudness normalisation.
std::vector<double> render_effect(const EffectRecipe& e, double fs);
std::vector<double> render_music(const MusicRecipe& m, double fs, uint64_t seed);
size_t loop_samples(const MusicRecipe& m, double fs);

// The clip as it is written: normalised to its bank's loudness target, peaks below the ceiling.
std::vector<double> render_clip(const Recipes& r, const Clip& c);

// 16-bit PCM with rounding and clamping.
std::vector<int16_t> to_pcm16(const std::vector<double>& x);

}  // namespace soundgen
