// The effect mixer: every layer of an effect rendered on its own, shaped by its envelope, and
// summed; then the clip-wide filters, reverb and the fades that keep both ends click-free.
#include <algorithm>

#include "tools/soundgen/instruments.hpp"
#include "tools/soundgen/render.hpp"

namespace soundgen {

namespace {

// Rounds to the nearest sample and turns negative times into 0, so the cast to an unsigned type is
// always given a non-negative value.
size_t samples(double seconds, double fs) { return static_cast<size_t>(std::max(0.0, seconds) * fs + 0.5); }

Svf::Mode svf_mode(FilterSpec::Type t) {
  switch (t) {
    case FilterSpec::Type::Highpass:
      return Svf::Mode::Highpass;
    case FilterSpec::Type::Bandpass:
      return Svf::Mode::Bandpass;
    default:
      return Svf::Mode::Lowpass;
  }
}

// A filter whose cutoff may sweep (exponentially) over the layer's duration.
class MovingFilter {
 public:
  // A fixed cutoff is set here once; a sweep is set again in process(), starting with k = 0.
  MovingFilter(const FilterSpec& s, double dur, double fs) : s_(s), dur_(dur), fs_(fs) {
    if (on()) f_.set(s.freq, s.q, fs);
  }
  bool on() const { return s_.type != FilterSpec::Type::None; }
  double process(double x, double t, size_t k) {
    if (!on()) return x;
    // The coefficients are refreshed on every eighth sample, since each refresh costs a power and
    // a tangent. The sweep covers equal musical intervals in equal times: from 4000 to 1000 Hz it
    // stands at 2000 Hz halfway. A sweep needs a nonzero starting frequency, which is the divisor
    // here.
    if (s_.freq_end > 0 && (k & 7) == 0) {
      double u = std::clamp(t / dur_, 0.0, 1.0);
      f_.set(s_.freq * std::pow(s_.freq_end / s_.freq, u), s_.q, fs_);
    }
    return f_.process(x, svf_mode(s_.type));
  }

 private:
  FilterSpec s_;
  double dur_, fs_;
  Svf f_;
};

void render_tone(std::vector<double>& v, const ToneLayer& l, double dur, double fs) {
  // The second oscillator starts at another phase so that the pair does not begin in step and peak
  // together.
  Osc a(l.wave, 0.0, l.width), b(l.wave, 0.37, l.width);
  MovingFilter filt(l.filter, dur, fs);
  // Dividing by tanh(dg) keeps an input of 1 at 1 whatever the drive. With drive 0.1, dg is 1.9
  // and an input of 0.5 becomes 0.74 / 0.956 = 0.774, so quiet parts are lifted while peaks stay
  // in place.
  double dg = 1.0 + 9.0 * l.drive, dnorm = std::tanh(dg);
  double det = std::pow(2.0, l.detune_cents / 1200.0);
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double f = l.freq.at(t, dur);
    if (l.vibrato_rate > 0) f *= std::pow(2.0, l.vibrato_semitones / 12.0 * std::sin(kTwoPi * l.vibrato_rate * t));
    double x = a.next(f, fs);
    // Both oscillators are halved to keep the sum within the range of one. Without detune the
    // second is not run at all.
    if (l.detune_cents > 0) x = 0.5 * (x + b.next(f * det, fs));
    if (l.drive > 0) x = std::tanh(dg * x) / dnorm;
    v[k] = filt.process(x, t, k);
  }
}

void render_noise(std::vector<double>& v, const NoiseLayer& l, double dur, double fs, uint64_t seed) {
  Noise n(seed, l.color);
  MovingFilter f1(l.filter, dur, fs), f2(l.filter2, dur, fs);
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    double x = f2.process(f1.process(n.next(), t, k), t, k);
    // The gain swings between 1 - am_depth and 1 and starts at its low point: a depth of 0.6
    // begins at 0.4 and first reaches 1 half a cycle later.
    if (l.am_rate > 0) x *= 1.0 - l.am_depth * (0.5 + 0.5 * std::cos(kTwoPi * l.am_rate * t));
    v[k] = x;
  }
}

// Adds up hits that may overlap, each ringing to the end of the layer. Partials of constant pitch
// take the cheap phasor route; a pitch drop needs the sample-by-sample loop.
void render_modal(std::vector<double>& v, const ModalLayer& l, double fs, uint64_t seed) {
  Rng rng(seed);
  for (size_t h = 0; h < l.hits.size(); ++h) {
    const Hit& hit = l.hits[h];
    size_t s0 = samples(hit.time, fs);
    if (s0 >= v.size()) continue;
    size_t n = v.size() - s0;
    for (const Partial& p : l.partials) {
      double base = l.freq * p.ratio;
      // Tests the highest pitch the partial reaches, which with a drop is at its start, and leaves
      // it out if it would come close to fs / 2 and alias.
      if (base * std::pow(2.0, l.drop_semitones / 12.0) > 0.45 * fs) continue;
      double amp = p.amp * hit.velocity;
      if (l.drop_semitones <= 0) {
        add_partial(v, s0, n, base, amp, p.t60, fs, 0.0);
        continue;
      }
      double phase = 0;
      double r = std::pow(10.0, -3.0 / (p.t60 * fs)), a = amp;
      for (size_t k = 0; k < n && a > 1e-6 * amp; ++k) {
        double t = static_cast<double>(k) / fs;
        // The pitch starts drop_semitones above its base and settles with time constant drop_time:
        // a 12 semitone drop starts at twice the base and is 4.4 semitones above it after one
        // drop_time. Phase is accumulated because multiplying a changing frequency by t would give
        // the wrong pitch.
        double f = base * std::pow(2.0, l.drop_semitones / 12.0 * std::exp(-t / l.drop_time));
        v[s0 + k] += a * std::sin(kTwoPi * phase);
        phase += f / fs;
        phase -= std::floor(phase);
        a *= r;
      }
    }
    if (l.strike_ms > 0) {
      // Drawing a new seed for each hit keeps repeated strikes from sounding identical.
      Noise noise(rng.next(), Noise::Color::White);
      Svf bp;
      bp.set(l.strike_freq, 0.8, fs);
      // The burst falls by a factor e in a third of strike_ms and is cut at twice strike_ms, six
      // time constants in, where about 0.25% is left. For 3 ms that means 1 ms and 6 ms.
      double tau = l.strike_ms / 1000.0 / 3.0;
      size_t m = std::min(n, samples(l.strike_ms / 1000.0 * 2.0, fs));
      for (size_t k = 0; k < m; ++k) {
        double t = static_cast<double>(k) / fs;
        v[s0 + k] += bp.process(noise.next(), Svf::Mode::Bandpass) * std::exp(-t / tau) * l.strike_gain * hit.velocity;
      }
    }
  }
}

void render_fm(std::vector<double>& v, const FmLayer& l, double fs) {
  for (size_t k = 0; k < v.size(); ++k) {
    double t = static_cast<double>(k) / fs;
    // As the index falls, the sidebands fade and the tone approaches a plain sine. An index_t60 of
    // 0 or less holds the brightness constant.
    double index = l.index * (l.index_t60 > 0 ? std::pow(10.0, -3.0 * t / l.index_t60) : 1.0);
    v[k] = std::sin(kTwoPi * l.freq * t + index * std::sin(kTwoPi * l.freq * l.ratio * t));
  }
}

void render_notes(std::vector<double>& v, const NotesLayer& l, double fs, uint64_t seed) {
  // A local track that does not loop: notes running past the layer's end are cut there, not
  // wrapped to its start.
  Track t(v.size(), false);
  // Beats become seconds here: at 120 bpm a beat lasts 0.5 s, so a note at beat 3 starts at 1.5 s.
  // The counter i advances for each chord tone, giving tones of one chord different seeds.
  double spb = 60.0 / l.bpm;
  uint64_t i = 0;
  for (const NoteEvent& e : l.notes) {
    for (int midi : e.midi)
      play_note(l.instrument, t, static_cast<long long>(samples(e.beat * spb, fs)), e.beats * spb, midi_to_hz(midi),
                e.velocity, fs, seed + 31 * ++i);
  }
  v = std::move(t.s);
}

void render_grains(std::vector<double>& v, const GrainsLayer& l, double dur, double fs, uint64_t seed) {
  Rng rng(seed);
  double t = 0;
  auto rate_at = [&](double tt) {
    return l.rate_end > 0 ? l.rate + (l.rate_end - l.rate) * std::clamp(tt / dur, 0.0, 1.0) : l.rate;
  };
  // Exponentially distributed gaps make grains fall at random with the given mean rate: at 20
  // grains a second, a draw of 0.5 gives 0.693 / 20, about 35 ms. Draws happen in a fixed order,
  // so adding one changes the grains that follow.
  t += -std::log(1.0 - rng.uniform()) / rate_at(0);
  while (t < dur) {
    double len = rng.range(l.len_lo, l.len_hi) / 1000.0;
    double freq = l.freq_lo * std::pow(l.freq_hi / l.freq_lo, rng.uniform());  // even on a log scale
    double gain = db_to_gain(rng.range(l.gain_lo, l.gain_hi));
    size_t s0 = samples(t, fs);
    // The inner minimum keeps the unsigned subtraction from wrapping when rounding places s0 at or
    // past the end; n is then 0.
    size_t n = std::min(v.size() - std::min(v.size(), s0), samples(len * 1.5, fs) + 1);
    if (l.kind == GrainsLayer::Kind::Click) {
      Noise noise(rng.next(), Noise::Color::White);
      Svf bp;
      bp.set(freq, l.q, fs);
      for (size_t k = 0; k < n; ++k) {
        double tt = static_cast<double>(k) / fs;
        // The grain fades with time constant len / 3 and is cut at 1.5 len, 4.5 constants in, at
        // about 1% of its level. The brief ramp makes it start from zero.
        double e = std::min(1.0, tt / 0.0002) * std::exp(-tt / (len / 3.0));
        v[s0 + k] += bp.process(noise.next(), Svf::Mode::Bandpass) * e * gain;
      }
    } else {
      double phase = 0;
      for (size_t k = 0; k < n; ++k) {
        double tt = static_cast<double>(k) / fs;
        double f = freq * std::pow(l.rise, tt / len);  // a bubble's pitch rises as it rings
        double e = std::min(1.0, tt / 0.001) * std::exp(-tt / (len / 3.0));
        v[s0 + k] += std::sin(kTwoPi * phase) * e * gain;
        phase += f / fs;
        phase -= std::floor(phase);
      }
    }
    t += -std::log(1.0 - rng.uniform()) / rate_at(t);
  }
}

}  // namespace

// The order matters: layers are summed first, the filters shape the dry sum, the reverb hears the
// filtered signal, and the fades come last because filters and reverb can leave the ends nonzero.
// The buffer is fixed at e.length, so layers and reverb tails are cut there.
std::vector<double> render_effect(const EffectRecipe& e, double fs) {
  std::vector<double> out(samples(e.length, fs), 0.0);
  for (const Layer& l : e.layers) {
    std::vector<double> v(samples(l.dur, fs), 0.0);
    // The layer's own type picks the renderer at compile time. Each one fills v from the layer's
    // local time 0; placement, gain and envelope follow afterwards in one place.
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, ToneLayer>) render_tone(v, body, l.dur, fs);
          if constexpr (std::is_same_v<T, NoiseLayer>) render_noise(v, body, l.dur, fs, l.seed);
          if constexpr (std::is_same_v<T, ModalLayer>) render_modal(v, body, fs, l.seed);
          if constexpr (std::is_same_v<T, FmLayer>) render_fm(v, body, fs);
          if constexpr (std::is_same_v<T, NotesLayer>) render_notes(v, body, fs, l.seed);
          if constexpr (std::is_same_v<T, PluckLayer>) {
            Track t(v.size(), false);
            add_pluck(t, 0, v.size(), body.freq, body.t60, body.brightness, 1.0, fs, l.seed);
            v = std::move(t.s);
          }
          if constexpr (std::is_same_v<T, GrainsLayer>) render_grains(v, body, l.dur, fs, l.seed);
        },
        l.body);
    double g = db_to_gain(l.gain_db);
    size_t s0 = samples(l.at, fs);
    // The envelope runs on the layer's own time k, not on clip time. A layer that starts past the
    // end of the clip adds nothing.
    for (size_t k = 0; k < v.size() && s0 + k < out.size(); ++k)
      out[s0 + k] += v[k] * g * l.env.at(static_cast<double>(k) / fs, l.dur);
  }
  if (e.highpass > 0) {
    Biquad hp = Biquad::highpass(e.highpass, 0.707, fs);
    for (double& x : out) x = hp.process(x);
  }
  if (e.lowpass > 0) {
    Biquad lp = Biquad::lowpass(e.lowpass, 0.707, fs);
    for (double& x : out) x = lp.process(x);
  }
  // The dry signal stays at full level and the wet part is added to it, so a larger wet value also
  // makes the clip louder.
  if (e.reverb.on) {
    Reverb rv(fs, e.reverb.room, e.reverb.damp, e.reverb.predelay);
    for (double& x : out) x += e.reverb.wet * rv.process(x);
  }
  // Fades: the first and the last sample are exactly zero, so the effect never clicks.
  size_t fi = std::min(out.size(), samples(e.fade_in, fs));
  for (size_t k = 0; k < fi; ++k)
    out[k] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(k) / static_cast<double>(fi));
  // Counts inward from the last sample, where the factor is 0. Dividing by fo - 1 makes the
  // innermost factor exactly 1; the lower bound of 1 avoids a division by zero for a one-sample
  // fade.
  size_t fo = std::min(out.size(), samples(e.fade_out, fs));
  for (size_t k = 0; k < fo; ++k) {
    double x = static_cast<double>(k) / static_cast<double>(std::max<size_t>(1, fo - 1));
    out[out.size() - 1 - k] *= 0.5 - 0.5 * std::cos(kPi * x);
  }
  return out;
}

}  // namespace soundgen
