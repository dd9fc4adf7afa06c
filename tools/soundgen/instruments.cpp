/*
 * Renders pitched notes, drum hits and insect calls, chosen by name, and mixes them into a track.
 * A sound is normally built in a local buffer from sample 0, its end ramped or shaped towards
 * zero, and then added at the start position, where a looping track wraps whatever passes its end.
 * The guitar is the exception and writes straight into the track. Random parts depend only on the
 * seed passed in, so equal arguments give equal samples. The name checks let callers reject
 * unknown names beforehand, because the play functions ignore them silently.
 */
#include "tools/soundgen/instruments.hpp"

#include <algorithm>
#include <array>

namespace soundgen {

namespace {

// Must agree with the branches of play_note: a name listed here without a branch would pass
// is_instrument and then play nothing. The drum and cicada lists are tied to their play functions
// in the same way.
constexpr std::array<std::string_view, 12> kInstruments = {"epiano",  "pad",     "strings", "bass",
                                                           "upright", "guitar",  "marimba", "vibes",
                                                           "glock",   "celesta", "kalimba", "flute"};
constexpr std::array<std::string_view, 8> kDrums = {"shaker", "brush", "hat",       "kick",
                                                    "rim",    "snap",  "woodblock", "triangle"};
constexpr std::array<std::string_view, 3> kCicadas = {"aburazemi", "minmin", "higurashi"};

// Rounds down, which is why several callers add one sample to be sure of a buffer that is not
// empty.
size_t samples(double seconds, double fs) { return static_cast<size_t>(std::max(0.0, seconds) * fs); }

// A short linear ramp at the very end of a locally rendered note, so that cutting it never clicks.
void end_ramp(std::vector<double>& v, double fs, double seconds = 0.004) {
  size_t n = std::min(v.size(), samples(seconds, fs));
  // Counted from the back, so the last sample is multiplied by 0. A note shorter than the ramp is
  // ramped over its whole length.
  for (size_t k = 0; k < n; ++k) v[v.size() - 1 - k] *= static_cast<double>(k) / static_cast<double>(n);
}

// Full level up to dur, then a fall of 60 dB in t60 seconds; half of t60 after the end of the note
// the gain is 10^-1.5, about 0.032.
double release_gain(double t, double dur, double t60) {
  return t <= dur ? 1.0 : std::pow(10.0, -3.0 * (t - dur) / t60);
}

// Electric piano: a 1:1 frequency-modulated pair whose index falls after the strike (the bright
// "bark" that mellows), with a quiet upper tine.
void epiano(std::vector<double>& v, double f, double dur, double vel, double fs) {
  // Lower notes ring longer: 220 Hz gives 5 s and 880 Hz about 3.1 s, held between 1.5 and 8 s.
  double t60 = std::clamp(5.0 * std::pow(220.0 / f, 0.35), 1.5, 8.0);
  double rel = 0.35;
  // Ends at the release or the natural decay, whichever comes first, so a long held note does not
  // compute silence.
  v.assign(samples(std::min(dur + rel, t60), fs) + 1, 0.0);
  double idx0 = 0.7 + 1.6 * vel;
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double env = std::min(1.0, t / 0.003) * std::pow(10.0, -3.0 * t / t60) * release_gain(t, dur, rel);
    // Harder strikes start brighter: at velocity 1 the index begins at 2.5, at 0.5 it begins at
    // 1.7. Both fall towards 0.2, which leaves a trace of harmonics in the held tone.
    double index = idx0 * std::pow(10.0, -3.0 * t / 1.1) + 0.2;
    double ph = kTwoPi * f * t;
    double c = std::sin(ph + index * std::sin(ph));
    double tine = 0.06 * vel * std::sin(4.0 * ph) * std::pow(10.0, -3.0 * t / 0.3);
    v[k] = (c + tine) * env * vel * 0.45;
  }
  end_ramp(v, fs);
}

// Warm pad / string section: detuned band-limited saws through a lowpass, slow attack.
void saw_ensemble(std::vector<double>& v, double f, double dur, double vel, double fs, uint64_t seed, int voices,
                  double cents, double attack, double rel_t60, double cutoff, double vib_depth) {
  v.assign(samples(dur + rel_t60, fs) + 1, 0.0);
  Rng rng(seed);
  std::vector<Osc> osc;
  std::vector<double> det;
  for (int i = 0; i < voices; ++i) {
    // Random starting phases keep the saws' edges from coinciding at the start of the note.
    osc.emplace_back(Osc::Wave::Saw, rng.uniform());
    // Spreads the voices evenly from -cents to +cents: three voices at 12 cents sit at -12, 0 and
    // +12. A single voice is handled apart because voices - 1 would be a zero divisor.
    double spread = voices == 1 ? 0.0 : (2.0 * i / (voices - 1) - 1.0);
    det.push_back(std::pow(2.0, spread * cents / 1200.0));
  }
  Osc tri(Osc::Wave::Triangle, rng.uniform());
  Svf lp;
  lp.set(cutoff, 0.6, fs);
  double vib_phase = rng.uniform();
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double vib = 1.0;
    if (vib_depth > 0) {
      // Vibrato sets in after 0.25 s and is fully there at 0.65 s, so short notes stay straight.
      double ramp = std::clamp((t - 0.25) / 0.4, 0.0, 1.0);
      vib = 1.0 + vib_depth * ramp * std::sin(kTwoPi * (5.0 * t + vib_phase));
    }
    double s = 0;
    for (int i = 0; i < voices; ++i) s += osc[static_cast<size_t>(i)].next(f * det[static_cast<size_t>(i)] * vib, fs);
    // Dividing by the number of voices keeps the mix at 0.7 saw to 0.3 triangle however many
    // voices play.
    s = s * (0.7 / voices) + 0.3 * tri.next(f * vib, fs);
    // The attack goes on rising even after the release has begun, so short notes stay soft: with
    // an attack of 0.6 s, a 0.3 s note is only at half level when its release starts.
    double a = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    v[k] = lp.process(s, Svf::Mode::Lowpass) * a * release_gain(t, dur, rel_t60) * vel * 0.4;
  }
  end_ramp(v, fs);
}

// Round sine bass with a little second and third harmonic so it carries on small speakers.
void sine_bass(std::vector<double>& v, double f, double dur, double vel, double fs) {
  double rel = 0.15;
  v.assign(samples(dur + rel, fs) + 1, 0.0);
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double ph = kTwoPi * f * t;
    double s = std::sin(ph) + 0.25 * std::sin(2 * ph) + 0.08 * std::sin(3 * ph);
    // After the 6 ms attack the level sinks from full towards 65% with a 0.35 s time constant,
    // which gives the note a front without a separate click.
    double env = std::min(1.0, t / 0.006) * (0.65 + 0.35 * std::exp(-t / 0.35)) * release_gain(t, dur, rel);
    v[k] = s * env * vel * 0.5;
  }
  end_ramp(v, fs);
}

// Struck bars and tines: decaying partials (ratio, amplitude, seconds to fall 60 dB). Longer
// decays for lower notes, as on real bars. Optional tremolo and a damper at the note's end.
void modal_note(std::vector<double>& v, double f, double dur, double vel, double fs,
                std::initializer_list<std::array<double, 3>> partials, double gain, double tremolo_hz = 0,
                double damper_t60 = 0) {
  // Multiplies the listed decay times: 1 at 262 Hz, 0.5 at 1048 Hz, and limited to 0.35 to 2 so
  // that extreme notes neither vanish nor ring on.
  double scale = std::clamp(std::pow(262.0 / f, 0.5), 0.35, 2.0);
  double longest = 0;
  for (auto& p : partials) longest = std::max(longest, p[2] * scale);
  // Without a damper the note's duration is ignored and the bar rings out. With one, the buffer
  // ends when the damper has done its work: for a 1 s note at 262 Hz with a 4 s partial and a 0.4
  // s damper, it is 1.4 s long.
  double len = damper_t60 > 0 ? std::min(longest, dur + damper_t60) : longest;
  v.assign(samples(len, fs) + 1, 0.0);
  for (auto& p : partials) {
    double pf = f * p[0];
    // Partials near or above fs / 2 would fold back as false pitches, so high notes simply have
    // fewer of them.
    if (pf > 0.45 * fs) continue;
    add_partial(v, 0, v.size(), pf, p[1] * vel * gain, p[2] * scale, fs);
  }
  if (tremolo_hz > 0 || damper_t60 > 0) {
    for (size_t k = 0; k < v.size(); ++k) {
      double t = static_cast<double>(k) / fs;
      double g = 1.0;
      // The tremolo gain moves between 0.7 and 1 and starts at 1, so the strike keeps its full
      // level.
      if (tremolo_hz > 0) g *= 0.85 + 0.15 * std::cos(kTwoPi * tremolo_hz * t);
      if (damper_t60 > 0) g *= release_gain(t, dur, damper_t60);
      v[k] *= g;
    }
  }
  // The mallet's first millisecond is rounded off so a bar never starts with a hard edge.
  size_t a = std::min(v.size(), samples(0.0008, fs));
  for (size_t k = 0; k < a; ++k) v[k] *= static_cast<double>(k) / static_cast<double>(a);
  end_ramp(v, fs);
}

// Soft flute: near-sine with a few harmonics, breath noise, delayed vibrato.
void flute(std::vector<double>& v, double f, double dur, double vel, double fs, uint64_t seed) {
  double rel = 0.15;
  v.assign(samples(dur + rel, fs) + 1, 0.0);
  Noise breath(seed, Noise::Color::White);
  Svf bp;
  // The breath noise is centred an octave above the note; the cap keeps the centre below fs / 2
  // for very high notes.
  bp.set(std::min(2.0 * f, 0.45 * fs), 2.0, fs);
  double phase = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double vib = 1.0 + 0.004 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.0 * t);
    // Phase is accumulated because vibrato changes the frequency from sample to sample. The
    // harmonics are whole multiples of this one phase, so wrapping it causes no jump.
    phase += f * vib / fs;
    phase -= std::floor(phase);
    double ph = kTwoPi * phase;
    double tone = std::sin(ph) + 0.22 * std::sin(2 * ph) + 0.08 * std::sin(3 * ph) + 0.03 * std::sin(4 * ph);
    // The breath starts at four times its steady level and settles with a 60 ms time constant,
    // which marks the start of the note.
    double air = bp.process(breath.next(), Svf::Mode::Bandpass) * 0.08 * (1.0 + 3.0 * std::exp(-t / 0.06));
    double a = t < 0.07 ? 0.5 - 0.5 * std::cos(kPi * t / 0.07) : 1.0;
    // A linear release that reaches exactly zero after rel seconds; the lower bound stops it from
    // turning negative on the final sample.
    double r = t <= dur ? 1.0 : std::max(0.0, 1.0 - (t - dur) / rel);
    v[k] = (tone + air) * a * r * vel * 0.35;
  }
  end_ramp(v, fs);
}

// Filtered-noise burst with an exponential decay: the body of shakers, brushes and snaps.
void noise_hit(std::vector<double>& v, double fs, uint64_t seed, Noise::Color color, Svf::Mode mode, double freq,
               double q, double attack, double t60, double gain, double offset_s = 0) {
  size_t off = samples(offset_s, fs);
  size_t n = samples(attack + t60, fs) + 1;
  // Only ever grows the buffer, and the loop below adds to it, so a burst can be layered over a
  // tone or an earlier burst already in v.
  if (v.size() < off + n) v.resize(off + n, 0.0);
  Noise noise(seed, color);
  Svf f;
  f.set(freq, q, fs);
  for (size_t k = 0; k < n; ++k) {
    double t = static_cast<double>(k) / fs;
    double a = attack > 0 && t < attack ? t / attack : 1.0;
    // The decay starts when the attack ends and reaches -60 dB at attack + t60, just where the
    // burst stops. t60 must be positive because it is a divisor.
    double e = a * std::pow(10.0, -3.0 * std::max(0.0, t - attack) / t60);
    v[off + k] += f.process(noise.next(), mode) * e * gain;
  }
}

}  // namespace

bool is_instrument(std::string_view name) {
  return std::find(kInstruments.begin(), kInstruments.end(), name) != kInstruments.end();
}
bool is_drum(std::string_view name) { return std::find(kDrums.begin(), kDrums.end(), name) != kDrums.end(); }
bool is_cicada(std::string_view name) { return std::find(kCicadas.begin(), kCicadas.end(), name) != kCicadas.end(); }

void play_note(std::string_view ins, Track& out, long long start, double dur, double f, double vel, double fs,
               uint64_t seed) {
  std::vector<double> v;
  if (ins == "epiano") {
    epiano(v, f, dur, vel, fs);
  } else if (ins == "pad") {
    // After the seed come voices, detune in cents, attack, release, cutoff and vibrato depth. The
    // cutoff follows the note within limits: 440 Hz gives 1320 Hz, while 100 Hz is raised to 700
    // Hz.
    saw_ensemble(v, f, dur, vel, fs, seed, 2, 9, 0.6, 1.6, std::clamp(3.0 * f, 700.0, 2400.0), 0.0);
  } else if (ins == "strings") {
    saw_ensemble(v, f, dur, vel, fs, seed, 3, 12, 0.25, 0.9, std::clamp(4.0 * f, 1000.0, 3500.0), 0.0025);
  } else if (ins == "bass") {
    sine_bass(v, f, dur, vel, fs);
  } else if (ins == "upright") {
    // A dark pluck: the string's upper harmonics are rounded off as by the wooden body.
    size_t n = samples(dur + 0.12, fs) + 1;
    // Rendered apart from the output so that the lowpass below filters this note alone and not
    // what the track already holds.
    Track t(n, false);
    add_pluck(t, 0, n, f, 1.4, 0.1, vel * 0.7, fs, seed, dur);
    Biquad lp = Biquad::lowpass(900.0, 0.7, fs);
    for (double& x : t.s) x = lp.process(x);
    v = std::move(t.s);
    // The pluck fades its own end, but the lowpass lags behind it and can leave a step, so the end
    // is ramped again after filtering.
    end_ramp(v, fs);
  } else if (ins == "guitar") {
    size_t n = samples(std::min(dur + 0.3, 3.0), fs) + 1;
    // Goes straight into the track since no further processing is needed, and returns so that the
    // empty v is not mixed. The string is damped 0.1 s after the note ends, and the total length
    // is capped at about 3 s.
    add_pluck(out, start, n, f, 2.6, 0.55, vel * 0.35, fs, seed, dur + 0.1);
    return;
  } else if (ins == "marimba") {
    modal_note(v, f, dur, vel, fs, {{1.0, 1.0, 1.6}, {3.93, 0.25, 0.45}, {9.2, 0.05, 0.12}}, 0.45);
  } else if (ins == "vibes") {
    modal_note(v, f, dur, vel, fs, {{1.0, 1.0, 4.0}, {4.0, 0.22, 1.2}, {10.0, 0.04, 0.3}}, 0.4, 5.2, 0.4);
  } else if (ins == "glock") {
    modal_note(v, f, dur, vel, fs, {{1.0, 1.0, 2.2}, {2.71, 0.35, 0.9}, {5.15, 0.15, 0.4}, {8.43, 0.05, 0.2}}, 0.3);
  } else if (ins == "celesta") {
    // The 0 skips the tremolo argument so that 0.6 lands on the damper time.
    modal_note(v, f, dur, vel, fs, {{1.0, 1.0, 1.6}, {4.0, 0.12, 0.25}, {10.0, 0.03, 0.06}}, 0.4, 0, 0.6);
  } else if (ins == "kalimba") {
    modal_note(v, f, dur, vel, fs, {{1.0, 1.0, 1.3}, {6.1, 0.2, 0.1}, {2.0, 0.05, 0.3}}, 0.45);
  } else if (ins == "flute") {
    flute(v, f, dur, vel, fs, seed);
  } else {
    return;  // names are checked when the recipes are read
  }
  out.mix(start, v);
}

// Drums take no duration; each has a fixed length. Tonal parts need v sized beforehand, because
// add_partial writes only inside the existing buffer, whereas noise_hit enlarges it as needed.
void play_drum(std::string_view d, Track& out, long long start, double vel, double fs, uint64_t seed) {
  std::vector<double> v;
  if (d == "shaker") {
    noise_hit(v, fs, seed, Noise::Color::White, Svf::Mode::Highpass, 6000, 0.7, 0.004, 0.09, 0.35 * vel);
  } else if (d == "brush") {
    noise_hit(v, fs, seed, Noise::Color::Pink, Svf::Mode::Bandpass, 3500, 0.6, 0.01, 0.25, 0.5 * vel);
  } else if (d == "hat") {
    noise_hit(v, fs, seed, Noise::Color::White, Svf::Mode::Highpass, 8000, 0.7, 0.001, 0.05, 0.3 * vel);
  } else if (d == "kick") {
    v.assign(samples(0.45, fs), 0.0);
    double phase = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      double t = static_cast<double>(k) / fs;
      // The pitch falls from 118 Hz towards 48 Hz with a 35 ms time constant; this quick drop
      // makes the thump. Phase is summed because the frequency changes all the time.
      phase += (48.0 + 70.0 * std::exp(-t / 0.035)) / fs;
      v[k] = std::sin(kTwoPi * phase) * std::pow(10.0, -3.0 * t / 0.4) * std::min(1.0, t / 0.002) * 0.8 * vel;
    }
    noise_hit(v, fs, seed, Noise::Color::White, Svf::Mode::Lowpass, 3000, 0.7, 0.0005, 0.006, 0.1 * vel);
  } else if (d == "rim") {
    v.assign(samples(0.06, fs), 0.0);
    add_partial(v, 0, v.size(), 1700, 0.4 * vel, 0.04, fs);
    add_partial(v, 0, v.size(), 2900, 0.2 * vel, 0.03, fs);
    noise_hit(v, fs, seed, Noise::Color::White, Svf::Mode::Bandpass, 4000, 1.0, 0.0003, 0.004, 0.3 * vel);
  } else if (d == "snap") {
    noise_hit(v, fs, seed, Noise::Color::White, Svf::Mode::Bandpass, 2100, 2.5, 0.001, 0.05, 0.9 * vel);
    // A second, higher burst 6 ms later. The changed seed gives it different noise, so it is not
    // just a filtered copy of the first.
    noise_hit(v, fs, seed + 1, Noise::Color::White, Svf::Mode::Bandpass, 2600, 2.0, 0.0005, 0.03, 0.4 * vel, 0.006);
  } else if (d == "woodblock") {
    v.assign(samples(0.09, fs), 0.0);
    add_partial(v, 0, v.size(), 880, 0.45 * vel, 0.07, fs);
    add_partial(v, 0, v.size(), 2450, 0.16 * vel, 0.035, fs);
  } else if (d == "triangle") {
    v.assign(samples(1.3, fs), 0.0);
    add_partial(v, 0, v.size(), 4200, 0.15 * vel, 1.2, fs);
    add_partial(v, 0, v.size(), 6900, 0.06 * vel, 0.9, fs);
  } else {
    return;
  }
  size_t a = std::min(v.size(), samples(0.0005, fs));
  // Applied to the finished mix of all parts, so noise that starts abruptly still begins at zero.
  for (size_t k = 0; k < a; ++k) v[k] *= static_cast<double>(k) / static_cast<double>(a);
  end_ramp(v, fs, 0.003);
  out.mix(start, v, 4.0);  // drums sit about as loud as a melodic note at the same velocity
}

namespace {

// Overall shape of a call: rises over `rise` seconds, falls over the last `fall` seconds.
double call_shape(double t, double dur, double rise, double fall) {
  double a = t < rise ? 0.5 - 0.5 * std::cos(kPi * t / rise) : 1.0;
  double b = dur - t < fall ? 0.5 - 0.5 * std::cos(kPi * std::max(0.0, dur - t) / fall) : 1.0;
  return a * b;
}

void aburazemi(std::vector<double>& v, double dur, double pitch, double fs, uint64_t seed) {
  Noise noise(seed, Noise::Color::White);
  Svf bp1, bp2;
  bp1.set(pitch, 1.4, fs);
  bp2.set(std::min(pitch * 1.6, 0.45 * fs), 2.0, fs);
  // Separate seeds keep the pulse rate and the roughness from drifting in step.
  Drift rate(seed + 1, 0.7, fs), rough(seed + 2, 3.0, fs);
  double phase = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    phase += 230.0 * (1.0 + 0.06 * rate.next()) / fs;
    phase -= std::floor(phase);
    // Cubing narrows the raised sine into distinct pulses: its midpoint of 0.5 drops to 0.125
    // while the crest stays at 1. They come at about 230 a second, give or take 6%.
    double pulse = std::pow(0.5 + 0.5 * std::sin(kTwoPi * phase), 3.0);
    double x = noise.next();
    double y = 0.8 * bp1.process(x, Svf::Mode::Bandpass) + 0.35 * bp2.process(x, Svf::Mode::Bandpass);
    v[k] = y * pulse * (0.8 + 0.2 * rough.next()) * call_shape(t, dur, 1.6, 1.8) * 1.6;
  }
}

void minmin(std::vector<double>& v, double dur, double pitch, double fs, uint64_t seed) {
  Noise noise(seed, Noise::Color::White);
  Svf bp;
  bp.set(pitch, 6.0, fs);
  // Each end takes at most 30% of the call, so at least 40% is left for the pulses: 10 s gives 1.3
  // and 1.5 s, while 2 s gives 0.6 s for both.
  const double intro = std::min(1.3, dur * 0.3), outro = std::min(1.5, dur * 0.3);
  // "min-min-min": pulses about three and a half a second, the pitch rising with each. Phased
  // to start on a crest, where the swelling intro ends, so the joins are smooth.
  auto middle = [&](double t, double& amp, double& bend) {
    // The added half cycle puts a crest at t = intro, with amp 1 and bend 1.07. The intro ends on
    // the same values, as 0.94 + 0.13 is 1.07.
    double p = (t - intro) * 3.4 + 0.5;
    double shape = std::pow(0.5 - 0.5 * std::cos(kTwoPi * (p - std::floor(p))), 1.5);
    amp = 0.35 + 0.65 * shape;
    bend = 1.0 + 0.07 * shape;
  };
  double end_amp = 1, end_bend = 1;
  // Samples the pulse pattern where the outro begins, so that the fade can start from that level
  // and pitch whatever point of a pulse it hits.
  middle(dur - outro, end_amp, end_bend);
  double phase = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double amp, bend;
    if (t < intro) {  // "miiin": a swelling, rising whistle
      double x = t / intro;
      amp = x * x;
      bend = 0.94 + 0.13 * x;
    } else if (dur - t < outro) {  // "miii...": fading and falling from where the pulses left off
      double x = (dur - t) / outro;
      amp = end_amp * x;
      bend = 0.92 + (end_bend - 0.92) * x;
    } else {
      middle(t, amp, bend);
    }
    // One phase runs through all three sections, so a change of formula cannot make the waveform
    // jump.
    phase += pitch * bend / fs;
    phase -= std::floor(phase);
    double ph = kTwoPi * phase;
    double tone = std::sin(ph) + 0.3 * std::sin(2 * ph);
    double buzz = 0.45 + 0.55 * (0.5 + 0.5 * std::sin(kTwoPi * 150.0 * t));
    double rasp = bp.process(noise.next(), Svf::Mode::Bandpass) * 0.9;
    v[k] = (tone + rasp) * buzz * amp * call_shape(t, dur, 0.05, 0.2) * 0.3;
  }
}

void higurashi(std::vector<double>& v, double dur, double pitch, double fs, uint64_t seed) {
  Noise noise(seed, Noise::Color::White);
  Svf bp;
  bp.set(pitch, 5.0, fs);
  Drift drift(seed + 3, 1.5, fs);
  // Starting just below 1 brings the first pulse almost at once: at 48000 Hz and 7.5 pulses a
  // second it takes about seven samples. tp is the time since the latest pulse.
  double pulse_phase = 0.999, tp = 0, phase = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double x = t / dur;
    // The pulses slow from 7.5 to 4.5 a second over the call, with up to 4% of drift either way.
    double rate = (7.5 - 3.0 * x) * (1.0 + 0.04 * drift.next());
    pulse_phase += rate / fs;
    if (pulse_phase >= 1.0) {
      pulse_phase -= 1.0;
      tp = 0;
    }
    double period = 1.0 / rate;
    // The decay scales with the pulse period, so slower pulses also ring longer; by the next pulse
    // about 4% is left, which keeps the restart smooth.
    double pe = std::min(1.0, tp / 0.008) * std::exp(-tp / (0.32 * period));
    double glide = 1.04 - 0.07 * std::min(1.0, tp / (0.7 * period));  // "ka" high, "na" low
    tp += 1.0 / fs;
    // Loudness climbs during the first 18% of the call, then sinks evenly to 35%; call_shape
    // closes the remaining gap to zero in the last half second.
    double phrase = (x < 0.18 ? x / 0.18 : 1.0 - 0.65 * (x - 0.18) / 0.82) * call_shape(t, dur, 0.05, 0.5);
    phase += pitch * glide * (1.0 - 0.05 * x) / fs;
    phase -= std::floor(phase);
    double ph = kTwoPi * phase;
    double tone = std::sin(ph) + 0.25 * std::sin(2 * ph);
    double buzz = 0.5 + 0.5 * (0.5 + 0.5 * std::sin(kTwoPi * 330.0 * t));
    double rasp = bp.process(noise.next(), Svf::Mode::Bandpass) * 0.7;
    v[k] = (tone + rasp) * buzz * pe * phrase * 0.35;
  }
}

}  // namespace

void play_cicada(std::string_view species, Track& out, long long start, double dur, double level, double pitch,
                 double fs, uint64_t seed) {
  // Sized to the call alone, with no room for a tail, because the call shape brings the level down
  // to zero by dur. A pitch of 0 or less selects the default of the species.
  std::vector<double> v(samples(dur, fs), 0.0);
  if (species == "aburazemi") {
    aburazemi(v, dur, pitch > 0 ? pitch : 4300, fs, seed);
  } else if (species == "minmin") {
    minmin(v, dur, pitch > 0 ? pitch : 3600, fs, seed);
  } else if (species == "higurashi") {
    higurashi(v, dur, pitch > 0 ? pitch : 4600, fs, seed);
  } else {
    return;
  }
  out.mix(start, v, level);
}

}  // namespace soundgen
