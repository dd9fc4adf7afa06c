/*
 * Reduces a clip, held as a vector of samples, to numbers and a text picture. Both loudness
 * measures filter a copy of the clip first and then take a mean square, while peak, RMS and seam
 * read the raw samples. The spectral figures take two steps: spectrum() averages windowed FFT
 * frames into bin powers, and the Spectrum methods then reduce a chosen frequency range of those
 * bins. describe() runs most of these on one clip and formats the results. Nothing is kept between
 * calls.
 */
#include "tools/soundgen/analysis.hpp"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <numeric>
#include <sstream>

#include "tools/soundgen/dsp.hpp"

namespace soundgen {

namespace {

// The filters are built anew on each call, so no state leaks from one clip into the next. They
// carry state from sample to sample, so the samples must be fed in order.
std::vector<double> weighted(const std::vector<double>& x, double fs, bool circular) {
  Biquad hp = Biquad::highpass(60.0, 0.5, fs);
  Biquad shelf = Biquad::high_shelf(1500.0, 4.0, fs);
  std::vector<double> y = x;
  auto f = [&](double v) { return shelf.process(hp.process(v)); };
  if (circular) {
    process_circular(y, f);
  } else {
    for (double& v : y) v = f(v);
  }
  return y;
}

// The factor is 10, not 20, because the input is already squared. The -300 floor keeps silence
// finite, so levels can still be compared and subtracted.
double power_db(double mean_square) { return mean_square > 1e-30 ? 10.0 * std::log10(mean_square) : -300.0; }

// In-place forward transform without scaling. The size must be a power of two, since the length
// doubles up to n.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the elements in bit-reversed order, with j counting in reverse: for n = 8, i = 1, 2, 3
  // gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w = std::polar(1.0, -kTwoPi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> u(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        auto p = a[i + k], q = a[i + k + len / 2] * u;
        a[i + k] = p + q;
        a[i + k + len / 2] = p - q;
        u *= w;
      }
    }
  }
}

}  // namespace

double short_term_loudness_db(const std::vector<double>& x, double fs) {
  std::vector<double> y = weighted(x, fs, false);
  const size_t w = static_cast<size_t>(0.1 * fs);
  // Running energy sums: any window's energy is one subtraction, however long the window is.
  std::vector<double> cum(y.size() + 1, 0.0);
  for (size_t i = 0; i < y.size(); ++i) cum[i + 1] = cum[i] + y[i] * y[i];
  // Dividing by the full window length, not the clip length, is what counts the missing part as
  // silence.
  if (y.size() <= w) return power_db(cum.back() / static_cast<double>(w));
  double best = 0;
  const size_t hop = std::max<size_t>(1, w / 8);
  for (size_t s = 0;; s += hop) {
    // The last start is pulled back so that the final window ends exactly on the last sample. With
    // 5000 samples, a window of 4800 and a hop of 600, the starts are 0 and 200.
    size_t st = std::min(s, y.size() - w);
    best = std::max(best, cum[st + w] - cum[st]);
    if (st == y.size() - w) break;
  }
  return power_db(best / static_cast<double>(w));
}

double integrated_loudness_db(const std::vector<double>& x, double fs) {
  std::vector<double> y = weighted(x, fs, true);
  double s = 0;
  for (double v : y) s += v * v;
  return power_db(y.empty() ? 0 : s / static_cast<double>(y.size()));
}

double peak_db(const std::vector<double>& x) {
  double p = 0;
  for (double v : x) p = std::max(p, std::abs(v));
  return gain_to_db(p);
}

double rms_db(const std::vector<double>& x, size_t from, size_t to) {
  to = std::min(to, x.size());
  if (from >= to) return -300.0;
  double s = 0;
  for (size_t i = from; i < to; ++i) s += x[i] * x[i];
  return power_db(s / static_cast<double>(to - from));
}

// An empty range returns zero power in every bin with bin_hz still set. The powers are not
// corrected for the window or its length, so only their ratios carry meaning.
Spectrum spectrum(const std::vector<double>& x, double fs, double t0, double t1) {
  const size_t n = 2048;
  Spectrum sp;
  sp.bin_hz = fs / static_cast<double>(n);
  sp.power.assign(n / 2, 0.0);
  size_t a = std::min(x.size(), static_cast<size_t>(std::max(0.0, t0) * fs));
  size_t b = std::min(x.size(), static_cast<size_t>(std::max(0.0, t1) * fs));
  if (b <= a) return sp;
  std::vector<double> win(n);
  for (size_t i = 0; i < n; ++i)
    win[i] = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n));
  int frames = 0;
  // At least one frame is taken, so the division by frames is sound. A range of 3000 samples gives
  // frames at 0 and 1024; the second passes the end and is filled up with zeros.
  for (size_t s = a;; s += n / 2) {
    std::vector<std::complex<double>> buf(n);
    for (size_t i = 0; i < n; ++i) buf[i] = s + i < b ? x[s + i] * win[i] : 0.0;
    fft(buf);
    // The input is real, so the upper half of the bins mirrors the lower half and is not stored.
    for (size_t k = 0; k < n / 2; ++k) sp.power[k] += std::norm(buf[k]);
    ++frames;
    if (s + n >= b) break;
  }
  for (double& p : sp.power) p /= frames;
  return sp;
}

double Spectrum::centroid(double lo, double hi) const {
  double num = 0, den = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    double f = static_cast<double>(k) * bin_hz;
    if (f < lo || f > hi) continue;
    num += f * power[k];
    den += power[k];
  }
  return den > 0 ? num / den : 0;
}

// Geometric mean over arithmetic mean of the bins. The small offset keeps the logarithm finite,
// and makes a range with no power come out as 1.
double Spectrum::flatness(double lo, double hi) const {
  double logsum = 0, sum = 0;
  int n = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    double f = static_cast<double>(k) * bin_hz;
    if (f < lo || f > hi) continue;
    logsum += std::log(power[k] + 1e-20);
    sum += power[k] + 1e-20;
    ++n;
  }
  return n ? std::exp(logsum / n) / (sum / n) : 0;
}

double Spectrum::dominant(double lo, double hi) const {
  size_t best = 0;
  // Starting below zero lets the first bin in range win even when all powers are zero.
  double bp = -1;
  for (size_t k = 0; k < power.size(); ++k) {
    double f = static_cast<double>(k) * bin_hz;
    if (f < lo || f > hi) continue;
    if (power[k] > bp) {
      bp = power[k];
      best = k;
    }
  }
  return static_cast<double>(best) * bin_hz;
}

double Spectrum::band_share(double lo, double hi) const {
  double in = 0, all = 0;
  // Bin 0 is skipped so that a constant offset does not count as sound. The upper bound is
  // exclusive, so adjoining bands never share a bin.
  for (size_t k = 1; k < power.size(); ++k) {
    double f = static_cast<double>(k) * bin_hz;
    all += power[k];
    if (f >= lo && f < hi) in += power[k];
  }
  return all > 0 ? in / all : 0;
}

Seam seam(const std::vector<double>& x, double fs) {
  Seam s;
  if (x.size() < 2) return s;
  s.jump = std::abs(x.front() - x.back());
  // Capped at half the clip so the two sides do not overlap. At 48000 Hz this is 241 samples, or
  // 240 steps, on each side.
  const size_t n = x.size(), near = std::min(n / 2, static_cast<size_t>(0.005 * fs) + 1);
  for (size_t i = 0; i + 1 < near; ++i) {
    s.local_step = std::max(s.local_step, std::abs(x[i + 1] - x[i]));
    s.local_step = std::max(s.local_step, std::abs(x[n - 1 - i] - x[n - 2 - i]));
  }
  size_t w = static_cast<size_t>(0.1 * fs);
  s.head_db = rms_db(x, 0, w);
  // The min keeps the subtraction from wrapping below zero on clips shorter than 100 ms.
  s.tail_db = rms_db(x, x.size() - std::min(w, x.size()), x.size());
  s.loop_db = rms_db(x, 0, x.size());
  return s;
}

std::string describe(const std::string& name, const std::vector<double>& x, double fs, bool music) {
  std::ostringstream o;
  char line[256];
  double secs = static_cast<double>(x.size()) / fs;
  Spectrum sp = spectrum(x, fs);
  std::snprintf(
      line, sizeof line,
      "%-16s %6.2f s  peak %6.1f dBFS  loudness %6.1f dB  centroid %5.0f Hz  flatness %.3f  strongest %5.0f Hz\n",
      name.c_str(), secs, peak_db(x), music ? integrated_loudness_db(x, fs) : short_term_loudness_db(x, fs),
      sp.centroid(20, fs / 2), sp.flatness(100, std::min(12000.0, fs / 2)), sp.dominant(20, fs / 2));
  o << line;
  // Envelope: 60 columns, each the RMS of its slice, 6 dB per step below the loudest slice.
  const int cols = 60;
  std::vector<double> lv(cols);
  // Multiplying before dividing makes neighbouring slices meet without gaps, even when the length
  // is not a multiple of 60.
  for (int c = 0; c < cols; ++c)
    lv[static_cast<size_t>(c)] =
        rms_db(x, x.size() * static_cast<size_t>(c) / cols, x.size() * static_cast<size_t>(c + 1) / cols);
  double top = *std::max_element(lv.begin(), lv.end());
  static const char kRamp[] = " .:-=+*#%@";
  std::string strip;
  // A slice 7 dB below the loudest gives 9 - 2 = 7, drawn as '#'; anything more than 48 dB below
  // is blank.
  for (double v : lv) strip += kRamp[std::clamp(static_cast<int>(9 + std::floor((v - top) / 6.0)), 0, 9)];
  o << "  envelope |" << strip << "|  (each column " << static_cast<int>(secs / cols * 1000) << " ms)\n";
  // Octave bands, 3 dB per mark below the strongest band.
  static const double kCentres[] = {63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  std::vector<double> band;
  // Each band runs from c/√2 to c·√2, one octave: about 707 to 1414 Hz for 1000. The offset holds
  // an empty band at -120 dB.
  for (double c : kCentres)
    band.push_back(10 * std::log10(sp.band_share(c / std::sqrt(2.0), c * std::sqrt(2.0)) + 1e-12));
  double bmax = *std::max_element(band.begin(), band.end());
  for (size_t i = 0; i < band.size(); ++i) {
    // The strongest band gets 16 marks, and one 12 dB below it gets 12.
    int marks = std::clamp(static_cast<int>(std::round(16 + (band[i] - bmax) / 3.0)), 0, 16);
    std::snprintf(line, sizeof line, "  %5.0f Hz %-16s %6.1f dB\n", kCentres[i],
                  std::string(static_cast<size_t>(marks), '#').c_str(), band[i] - bmax);
    o << line;
  }
  // How the sound moves: centroid of the first, middle and last thirds.
  double third = secs / 3;
  std::snprintf(line, sizeof line, "  centroid by thirds: %5.0f  %5.0f  %5.0f Hz\n",
                spectrum(x, fs, 0, third).centroid(20, fs / 2), spectrum(x, fs, third, 2 * third).centroid(20, fs / 2),
                spectrum(x, fs, 2 * third, secs).centroid(20, fs / 2));
  o << line;
  return o.str();
}

}  // namespace soundgen
