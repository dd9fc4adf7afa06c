#pragma once
// The instruments of the music and the jingles, the drums, and the cicadas of the summer
// loops. Each adds one note (or one hit, one call) into a Track, so a looping track receives
// the part of a note that rings past the loop end at its start.
#include <string>
#include <string_view>
#include <vector>

#include "tools/soundgen/dsp.hpp"

namespace soundgen {

bool is_instrument(std::string_view name);
bool is_drum(std::string_view name);
bool is_cicada(std::string_view name);

// One note held for `dur_s` seconds from sample `start`, then released (its tail may ring on).
void play_note(std::string_view instrument, Track& out, long long start, double dur_s, double freq, double velocity,
               double fs, uint64_t seed);

// One drum hit at sample `start`.
void play_drum(std::string_view drum, Track& out, long long start, double velocity, double fs, uint64_t seed);

// One cicada call of `dur_s` seconds at amplitude `level`; `pitch` 0 takes the species' own.
//   aburazemi: the large brown cicada's long frying sizzle;
//   minmin:    the robust cicada's "miin-min-min" call, a buzzy pulsing whistle;
//   higurashi: the evening cicada's falling "kana-kana-kana".
void play_cicada(std::string_view species, Track& out, long long start, double dur_s, double level, double pitch,
                 double fs, uint64_t seed);

}  // namespace soundgen
