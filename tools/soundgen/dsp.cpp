/*
 * Implements the signal blocks from which clips are built: a seeded generator that feeds the
 * noise, drift and pluck code, plus filters, oscillators, an envelope, a reverb and two direct
 * note writers. The stateful blocks advance one sample per call, so samples must be fed in time
 * order and an object serves one signal at a time. Envelope::at is the exception: it depends only
 * on its time arguments. The pluck and partial writers add into a buffer that the caller has
 * already sized, so notes can overlap.
 */
#include "tools/soundgen/dsp.hpp"

#include <algorithm>
#include <complex>

namespace soundgen {

uint64_t hash_name(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  // Unsigned bytes matter: a sign-extended byte of 0x80 or above would alter the upper bits of the
  // hash and give a platform-dependent seed.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

Rng::Rng(uint64_t seed) {
  // splitmix64 spreads nearby seeds apart; a zero state would stick at zero.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  s_ = z ^ (z >> 31);
  if (s_ == 0) s_ = 0x2545F4914F6CDD1Dull;
}

// The three shift steps are invertible, so a nonzero state can never become zero. The
// multiplication scrambles only the returned value, not the state.
uint64_t Rng::next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return s_ * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
// result is 1 - 2^-53, so the logarithm of 1 - uniform() stays finite.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// Recomputes coefficients only and leaves the integrator states ic1_ and ic2_ alone, which lets a
// sweep call it in mid-signal without a jump. The cutoff stops at 0.49 fs because the tangent goes
// to infinity at fs / 2.
void Svf::set(double cutoff_hz, double q, double fs) {
  double fc = std::clamp(cutoff_hz, 10.0, 0.49 * fs);
  g_ = std::tan(kPi * fc / fs);
  k_ = 1.0 / std::max(q, 0.05);
  a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

double Svf::process(double x, Mode m) {
  double v3 = x - ic2_;
  double v1 = a1_ * ic1_ + a2_ * v3;
  double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  // Both integrator states are updated from this sample's solved values, so v1 and v2 must be
  // computed before either state changes.
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  switch (m) {
    case Mode::Lowpass:
      return v2;
    case Mode::Highpass:
      return x - k_ * v1 - v2;
    case Mode::Bandpass:
      return k_ * v1;  // unity gain at the centre frequency
  }
  return v2;
}

// Dividing by a0 lets process() assume a leading feedback coefficient of 1. The returned filter
// starts with empty delay states.
Biquad Biquad::from(double b0, double b1, double b2, double a0, double a1, double a2) {
  Biquad q;
  q.b0_ = b0 / a0;
  q.b1_ = b1 / a0;
  q.b2_ = b2 / a0;
  q.a1_ = a1 / a0;
  q.a2_ = a2 / a0;
  return q;
}

Biquad Biquad::lowpass(double f, double q, double fs) {
  double w = kTwoPi * f / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
  return from((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
}

Biquad Biquad::highpass(double f, double q, double fs) {
  double w = kTwoPi * f / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
  return from((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
}

Biquad Biquad::high_shelf(double f, double gain_db, double fs) {
  // A is the square root of the shelf's linear gain, because the response reaches A squared at the
  // top: +4 dB gives A = 1.259 and a gain of 1.585.
  double A = std::pow(10.0, gain_db / 40.0), w = kTwoPi * f / fs, c = std::cos(w);
  double al = std::sin(w) / 2 * std::sqrt(2.0), sa = 2 * std::sqrt(A) * al;
  return from(A * ((A + 1) + (A - 1) * c + sa), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - sa),
              (A + 1) - (A - 1) * c + sa, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - sa);
}

double Noise::next() {
  double w = rng_.bipolar();
  switch (color_) {
    case Color::White:
      return w;
    case Color::Pink: {
      // Paul Kellet's filter: -3 dB per octave within a fraction of a dB.
      b0_ = 0.99886 * b0_ + w * 0.0555179;
      b1_ = 0.99332 * b1_ + w * 0.0750759;
      b2_ = 0.96900 * b2_ + w * 0.1538520;
      b3_ = 0.86650 * b3_ + w * 0.3104856;
      b4_ = 0.55000 * b4_ + w * 0.5329522;
      b5_ = -0.7616 * b5_ - w * 0.0168980;
      double p = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + w * 0.5362;
      // Stored after the sum is taken, so this term reaches the output one sample late.
      b6_ = w * 0.115926;
      return p * 0.2;
    }
    case Color::Brown:
      // The division makes the integrator leak, so it cannot wander off: with input within 1, the
      // state stays within (1 + 0.02) / 1.02 = 1.
      brown_ = (brown_ + 0.02 * w) / 1.02;
      return brown_ * 3.5;
  }
  return w;
}

namespace {
// Correction for a step at phase 0, nonzero only within one sample of it. It runs to +1 just
// before the wrap and starts at -1 just after, so a saw going from 1 to -1 passes through 0 on
// both sides. With dt = 0 neither branch is taken and nothing is divided by zero.
double poly_blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

double Osc::next(double freq, double fs) {
  double dt = std::clamp(freq / fs, 0.0, 0.49);
  double p = phase_;
  double v = 0;
  switch (wave_) {
    case Wave::Sine:
      v = std::sin(kTwoPi * p);
      break;
    case Wave::Triangle:
      v = 4.0 * std::abs(p - 0.5) - 1.0;
      break;
    case Wave::Saw:
      v = 2.0 * p - 1.0 - poly_blep(p, dt);
      break;
    case Wave::Square:
    case Wave::Pulse: {
      double w = wave_ == Wave::Square ? 0.5 : std::clamp(width_, 0.02, 0.98);
      v = p < w ? 1.0 : -1.0;
      v += poly_blep(p, dt);
      // Shifts the phase so that the falling edge at p = w lands on 0, where the same correction
      // can be used with the opposite sign.
      double q = p + 1.0 - w;
      v -= poly_blep(q - std::floor(q), dt);
      break;
    }
  }
  phase_ += dt;
  phase_ -= std::floor(phase_);
  return v;
}

// The three factors multiply, so a sound shorter than its attack plus release never reaches full
// level. Decay counts from the end of the hold: with attack 0.002, no hold and decay 0.5, the
// decay factor at t = 0.252 is 10^-1.5, about 0.032.
double Envelope::at(double t, double dur) const {
  if (t < 0 || t >= dur) return 0.0;
  double a = (attack > 0 && t < attack) ? t / attack : 1.0;
  double d = 1.0;
  double td = t - attack - hold;
  if (decay > 0 && td > 0) d = std::pow(10.0, -3.0 * td / decay);
  double r = 1.0;
  double tr = dur - t;
  if (release > 0 && tr < release) r = tr / release;
  return a * d * r;
}

double Drift::next() {
  pos_ += step_;
  if (pos_ >= 1.0) {
    pos_ -= 1.0;
    // The old target becomes the new start, which keeps the curve continuous; the cosine blend
    // also makes it flat at the joins.
    a_ = b_;
    b_ = rng_.bipolar();
  }
  return a_ + (b_ - a_) * (1.0 - std::cos(kPi * pos_)) * 0.5;
}

Reverb::Reverb(double fs, double room, double damp, double predelay_s) {
  static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllpasses[] = {556, 441, 341, 225};
  double scale = fs / 44100.0;
  for (int c : kCombs)
    combs_.push_back({std::vector<double>(std::max<size_t>(1, static_cast<size_t>(c * scale)), 0.0)});
  for (int a : kAllpasses)
    allpasses_.push_back({std::vector<double>(std::max<size_t>(1, static_cast<size_t>(a * scale)), 0.0)});
  feedback_ = 0.7 + 0.28 * std::clamp(room, 0.0, 1.0);
  damp_ = 0.4 * std::clamp(damp, 0.0, 1.0);
  // The extra slot makes the delay exactly size - 1 samples: process() writes, advances, then
  // reads the oldest entry. A predelay of 0 gives one slot and reads back the sample just written.
  pre_.assign(std::max<size_t>(1, static_cast<size_t>(predelay_s * fs) + 1), 0.0);
}

double Reverb::process(double x) {
  pre_[pre_i_] = x;
  pre_i_ = (pre_i_ + 1) % pre_.size();
  // Scaled down because the combs build up: at feedback 0.98 a steady input grows 50-fold in each
  // comb.
  double in = pre_[pre_i_] * 0.03;
  double out = 0;
  for (auto& c : combs_) {
    double y = c.buf[c.i];
    c.store = y * (1.0 - damp_) + c.store * damp_;
    c.buf[c.i] = in + c.store * feedback_;
    c.i = (c.i + 1) % c.buf.size();
    out += y;
  }
  for (auto& a : allpasses_) {
    double b = a.buf[a.i];
    double y = -out + b;
    a.buf[a.i] = out + b * 0.5;
    a.i = (a.i + 1) % a.buf.size();
    out = y;
  }
  return out * 3.0;
}

void add_pluck(Track& out, long long start, size_t n, double freq, double t60, double brightness, double amp, double fs,
               uint64_t seed, double release_at_s) {
  double period = fs / std::max(freq, 20.0);
  // The loop delay is d samples, plus 0.5 from the two-point average, plus frac from the allpass.
  // At 48000 Hz and 440 Hz the period is 109.09, so d = 108, frac = 0.59 and c = 0.257. Rounding
  // to whole samples would put high notes audibly out of tune.
  size_t d = std::max<size_t>(2, static_cast<size_t>(std::floor(period - 0.5)));
  double frac = std::clamp(period - 0.5 - static_cast<double>(d), 0.0, 0.999);
  double c = (1.0 - frac) / (1.0 + frac);
  std::vector<double> line(d);
  Rng rng(seed);
  double lp = 0, mean = 0;
  double b = 0.08 + 0.9 * std::clamp(brightness, 0.0, 1.0);
  for (double& v : line) {
    lp += b * (rng.bipolar() - lp);
    v = lp;
    mean += lp;
  }
  mean /= static_cast<double>(d);
  double peak = 1e-9;
  for (double& v : line) {
    // Removing the mean keeps a constant offset from circulating in the string; dividing by the
    // peak makes the level independent of brightness and seed.
    v -= mean;
    peak = std::max(peak, std::abs(v));
  }
  for (double& v : line) v /= peak;
  // The loop is passed freq times a second, so t60 * freq passes multiply up to 10^-3, which is
  // -60 dB. After the release point the damped factor does the same in 0.08 s.
  double rho = std::pow(10.0, -3.0 / (std::max(t60, 0.01) * freq));
  double rho_damped = std::pow(10.0, -3.0 / (0.08 * freq));
  size_t release_at = release_at_s >= 0 ? static_cast<size_t>(release_at_s * fs) : n;
  size_t attack = static_cast<size_t>(0.0015 * fs);
  size_t tail = static_cast<size_t>(0.004 * fs);
  double last = 0, ax = 0, ay = 0;
  size_t p = 0;
  for (size_t k = 0; k < n; ++k) {
    double y = line[p];
    double avg = 0.5 * (y + last);
    last = y;
    double ap = c * avg + ax - c * ay;
    ax = avg;
    ay = ap;
    line[p] = (k >= release_at ? rho_damped : rho) * ap;
    p = (p + 1) % d;
    double g = amp;
    if (k < attack) g *= static_cast<double>(k) / static_cast<double>(attack);
    if (n - k < tail) g *= static_cast<double>(n - k) / static_cast<double>(tail);
    out.add(start + static_cast<long long>(k), y * g);
  }
}

void add_partial(std::vector<double>& out, size_t start, size_t n, double freq, double amp, double t60, double fs,
                 double phase) {
  if (start >= out.size()) return;
  n = std::min(n, out.size() - start);
  double w = kTwoPi * freq / fs;
  double r = t60 > 0 ? std::pow(10.0, -3.0 / (t60 * fs)) : 1.0;
  std::complex<double> z = std::polar(amp, phase);
  const std::complex<double> rot = std::polar(r, w);
  for (size_t k = 0; k < n; ++k) {
    out[start + k] += z.imag();
    z *= rot;
    // Tested once in 4096 samples to keep the loop cheap; it stops 140 dB below the starting
    // level. Without decay the magnitude stays put and the loop runs to n.
    if ((k & 4095) == 4095 && std::abs(z) < 1e-7 * std::abs(amp)) break;
  }
}

}  // namespace soundgen
