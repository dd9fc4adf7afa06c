#pragma once
// Synthesis building blocks of the sound tool: a seeded random source, oscillators, filters,
// envelopes, a reverb, and the sample buffer that clips are mixed into. Everything here is
// deterministic: the same calls give the same samples on every run.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }
inline double gain_to_db(double g) { return g > 1e-12 ? 20.0 * std::log10(g) : -240.0; }
inline double midi_to_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// FNV-1a: turns a clip name into a stable seed, so every clip has its own noise.
uint64_t hash_name(std::string_view s);

// Small fast generator (splitmix64 seeding, xorshift64*); fixed seeds only.
class Rng {
 public:
  explicit Rng(uint64_t seed);
  uint64_t next();
  double uniform();  // [0, 1)
  double bipolar() { return 2.0 * uniform() - 1.0; }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  uint64_t s_;
};

// Where a clip is mixed. A looping buffer wraps writes past its end onto its start, so a note
// or a reverb tail that rings over the loop point continues seamlessly at the beginning.
struct Track {
  std::vector<double> s;
  bool loop = false;
  Track() = default;
  Track(size_t n, bool looping) : s(n, 0.0), loop(looping) {}
  size_t size() const { return s.size(); }
  void add(long long i, double v) {
    const long long n = static_cast<long long>(s.size());
    if (n == 0) return;
    if (loop) {
      i %= n;
      if (i < 0) i += n;
      s[static_cast<size_t>(i)] += v;
    } else if (i >= 0 && i < n) {
      s[static_cast<size_t>(i)] += v;
    }
  }
  // Adds a block rendered locally (sample 0 of `block` lands on `start`).
  void mix(long long start, const std::vector<double>& block, double gain = 1.0) {
    for (size_t k = 0; k < block.size(); ++k) add(start + static_cast<long long>(k), block[k] * gain);
  }
};

// State-variable filter (trapezoidal form): stable when its cutoff moves every sample.
class Svf {
 public:
  enum class Mode { Lowpass, Highpass, Bandpass };
  void set(double cutoff_hz, double q, double fs);
  double process(double x, Mode m);

 private:
  double g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// Biquad of the usual cookbook shapes, for fixed filters (shelves, weighting).
class Biquad {
 public:
  static Biquad lowpass(double f, double q, double fs);
  static Biquad highpass(double f, double q, double fs);
  static Biquad high_shelf(double f, double gain_db, double fs);
  double process(double x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
  static Biquad from(double b0, double b1, double b2, double a0, double a1, double a2);
};

// Noise colours from one generator.
class Noise {
 public:
  enum class Color { White, Pink, Brown };
  Noise(uint64_t seed, Color c) : rng_(seed), color_(c) {}
  double next();

 private:
  Rng rng_;
  Color color_;
  double b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0, brown_ = 0;
};

// Band-limited oscillator (polyBLEP edges for saw and square/pulse).
class Osc {
 public:
  enum class Wave { Sine, Triangle, Saw, Square, Pulse };
  explicit Osc(Wave w, double phase = 0.0, double width = 0.5) : wave_(w), phase_(phase), width_(width) {}
  double next(double freq, double fs);

 private:
  Wave wave_;
  double phase_;
  double width_;
  double tri_ = 0;
};

// Amplitude shape of a sound: linear attack, hold, exponential decay (time to fall 60 dB,
// 0 = sustain) and a linear release that reaches zero at the end of the sound.
struct Envelope {
  double attack = 0.002, hold = 0.0, decay = 0.0, release = 0.01;
  double at(double t, double dur) const;
};

// Smooth random curve in [-1, 1] with about `rate` changes per second (for drifting pitch or
// rate so that repeated textures do not sound mechanical).
class Drift {
 public:
  Drift(uint64_t seed, double rate, double fs) : rng_(seed), step_(rate / fs) {
    a_ = rng_.bipolar();
    b_ = rng_.bipolar();
  }
  double next();

 private:
  Rng rng_;
  double step_, pos_ = 0, a_, b_;
};

// Mono reverb: eight damped combs into four allpasses (the classic Schroeder-Moorer layout),
// tuned for the sample rate. Fed sample by sample; its tail keeps ringing after the input stops.
class Reverb {
 public:
  Reverb(double fs, double room, double damp, double predelay_s = 0.0);
  double process(double x);

 private:
  struct Comb {
    std::vector<double> buf;
    size_t i = 0;
    double store = 0;
  };
  struct Allpass {
    std::vector<double> buf;
    size_t i = 0;
  };
  std::vector<Comb> combs_;
  std::vector<Allpass> allpasses_;
  std::vector<double> pre_;
  size_t pre_i_ = 0;
  double feedback_, damp_;
};

// Runs a stateful per-sample process over a looping buffer so that its output is the steady
// state of the loop played forever: one warm-up pass (output discarded), then the real pass.
template <typename F>
void process_circular(std::vector<double>& buf, F&& f) {
  for (double x : buf) (void)f(x);
  for (double& x : buf) x = f(x);
}

// Karplus-Strong plucked string: a noise burst circulating in a tuned, damped delay line.
// Adds a note of `n` samples from `start`.
void add_pluck(Track& out, long long start, size_t n, double freq, double t60, double brightness, double amp, double fs,
               uint64_t seed, double release_at_s = -1.0);

// Adds a sine partial amp * 10^(-3 t / t60) * sin(2 pi f t) (t60 <= 0: no decay), by a rotating
// phasor, which costs a few multiplications a sample.
void add_partial(std::vector<double>& out, size_t start, size_t n, double freq, double amp, double t60, double fs,
                 double phase = 0.0);

}  // namespace soundgen
