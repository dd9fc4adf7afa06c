#pragma once
// Measurements of clips: the loudness that the banks are normalised to, peaks, the spectrum,
// the loop seam, and a coarse text picture of a clip's envelope and spectrum (to see what a
// sound is without hearing it).
#include <string>
#include <vector>

namespace soundgen {

// Loudness is the RMS of the signal after a simple ear weighting (a high-pass at 60 Hz and a
// +4 dB shelf above 1.5 kHz), in dB relative to full scale.
// Effects: the loudest 100 ms window (a clip shorter than that counts as padded with silence),
// so a short click and a long ring are judged by what the ear takes in at their loudest.
double short_term_loudness_db(const std::vector<double>& x, double fs);
// Music: over the whole loop, which is weighted as a loop (no edge at its ends).
double integrated_loudness_db(const std::vector<double>& x, double fs);
double peak_db(const std::vector<double>& x);
double rms_db(const std::vector<double>& x, size_t from, size_t to);

struct Spectrum {
  double bin_hz = 0;
  std::vector<double> power;
  double centroid(double lo, double hi) const;
  double flatness(double lo, double hi) const;    // 1 for white noise, near 0 for a pure tone
  double dominant(double lo, double hi) const;    // frequency of the strongest bin
  double band_share(double lo, double hi) const;  // fraction of the power between lo and hi
};
// Averaged power spectrum (Hann windows of 2048 samples, half overlap) of [t0, t1) seconds.
Spectrum spectrum(const std::vector<double>& x, double fs, double t0 = 0, double t1 = 1e9);

// How the end of a loop meets its start. A click is a step across the seam much larger than
// the steps around it; a note that starts right on the seam makes both large together.
struct Seam {
  double jump = 0;        // |first sample - last sample|
  double local_step = 0;  // largest |x[i+1] - x[i]| within 5 ms either side, the seam step left out
  double head_db = 0, tail_db = 0, loop_db = 0;  // RMS of the first / last 100 ms, of the loop
  bool clicks() const { return jump > 2.0 * local_step + 1e-3; }
};
Seam seam(const std::vector<double>& x, double fs);

// A few lines: length, peak, loudness, spectral centroid and flatness, the strongest
// frequency, an envelope strip and octave-band bars.
std::string describe(const std::string& name, const std::vector<double>& x, double fs, bool music);

}  // namespace soundgen
