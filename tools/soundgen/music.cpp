// The music sequencer. A loop is a whole number of bars; every part is written onto a looping
// track, so a note or a cicada call that rings past the end of the loop carries on at its start,
// and the reverb is run as the steady state of the loop played forever. The last sample of a
// loop therefore flows into the first as if the piece went on.
#include <algorithm>
#include <cmath>

#include "tools/soundgen/instruments.hpp"
#include "tools/soundgen/render.hpp"

namespace soundgen {

namespace {

class Timing {
 public:
  Timing(const MusicRecipe& m, double fs) : m_(m), fs_(fs) {}
  // Swing delays the off-beat eighths: the first half of each beat stretches, the second shrinks.
  double seconds_at(double beat) const {
    double b = std::floor(beat), p = beat - b;
    if (m_.swing > 0) p = p < 0.5 ? p * (1 + m_.swing) : 0.5 * (1 + m_.swing) + (p - 0.5) * (1 - m_.swing);
    return (b + p) * 60.0 / m_.bpm;
  }
  long long sample_at(double beat) const { return std::llround(seconds_at(beat) * fs_); }
  double span_seconds(double from, double to) const { return std::max(0.03, seconds_at(to) - seconds_at(from)); }

 private:
  const MusicRecipe& m_;
  double fs_;
};

// The lowest note of pitch class `pc` at or above `floor`.
int place(int pc, int floor) { return floor + (((pc - floor) % 12) + 12) % 12; }

const ChordSpan& span_at(const MusicRecipe& m, double beat) {
  for (const ChordSpan& s : m.chords)
    if (beat >= s.beat - 1e-9 && beat < s.beat + s.beats - 1e-9) return s;
  return m.chords.back();
}

// A close voicing above `floor`: the inversion nearest the middle of the range, avoiding
// semitone rubs between neighbouring voices. Four-note chords leave the root to the bass.
std::vector<int> voicing(const Chord& c, int floor, bool full) {
  std::vector<int> iv = c.intervals;
  if (!full && iv.size() >= 4) iv.erase(iv.begin());
  std::vector<int> best;
  double best_score = 1e9;
  const size_t n = iv.size();
  for (size_t r = 0; r < n; ++r) {
    std::vector<int> notes{place((c.root + iv[r]) % 12, floor)};
    for (size_t j = 1; j < n; ++j) {
      int pc = (c.root + iv[(r + j) % n]) % 12;
      notes.push_back(place(pc, notes.back() + 1));
    }
    double mean = 0;
    for (int x : notes) mean += x;
    mean /= static_cast<double>(n);
    int rubs = 0;
    for (size_t j = 1; j < n; ++j) rubs += notes[j] - notes[j - 1] == 1;
    double score = std::abs(mean - (floor + 7)) + 4.0 * rubs;
    if (score < best_score) {
      best_score = score;
      best = notes;
    }
  }
  return best;
}

// Chord tones in the closest position at or above `floor`, so arpeggios stay in one register
// from chord to chord.
std::vector<int> arp_tones(const Chord& c, int floor) {
  std::vector<int> t;
  for (int iv : c.intervals) t.push_back(place((c.root + iv) % 12, floor));
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

int bass_note(const MusicRecipe& m, const Part& p, double beat, const std::string& degree) {
  const Chord& ch = m.chord_at(beat);
  int bass = place(ch.bass, p.floor);
  int root = place(ch.root, p.floor);
  auto tone = [&](size_t i, int fallback) { return root + (i < ch.intervals.size() ? ch.intervals[i] : fallback); };
  if (degree == "R") return bass;
  if (degree == "3") return tone(1, 4);
  if (degree == "5") return tone(2, 7);
  if (degree == "7") return tone(3, 12);
  if (degree == "8") return bass + 12;
  if (degree == "ap" || degree == "ab") {
    int next = place(m.chord_after(beat).bass, p.floor);
    return degree == "ap" ? next - 1 : next + 1;
  }
  return bass + std::stoi(degree);  // "+2", "-1": semitone steps from the bass note
}

struct Humanizer {
  Rng rng;
  double jitter_s;
  long long offset(double fs) { return std::llround(rng.bipolar() * jitter_s * fs); }
  double velocity(double v) { return v * (1.0 + 0.06 * rng.bipolar()); }
};

void render_part(Track& out, const MusicRecipe& m, const Part& p, double fs, uint64_t seed) {
  Timing tm(m, fs);
  Humanizer hz{Rng(seed ^ 0xA5A5A5A5ull), p.kind == Part::Kind::Drums ? 0.002 : 0.004};
  const double bar = m.beats_per_bar;
  uint64_t note_seed = seed;
  auto note = [&](double beat, double end_beat, int midi, double vel, long long extra = 0) {
    play_note(p.instrument, out, tm.sample_at(beat) + hz.offset(fs) + extra, tm.span_seconds(beat, end_beat),
              midi_to_hz(midi), hz.velocity(vel), fs, ++note_seed * 0x9E3779B97F4A7C15ull);
  };
  switch (p.kind) {
    case Part::Kind::Chords:
      for (int b = 0; b < m.bars; ++b) {
        double bar0 = b * bar;
        std::vector<Onset> ons = p.rhythm;
        // A chord change inside the bar with no onset of its own is struck where it starts.
        for (const ChordSpan& s : m.chords) {
          double rel = s.beat - bar0;
          if (rel <= 1e-9 || rel >= bar - 1e-9) continue;
          bool struck =
              std::any_of(ons.begin(), ons.end(), [&](const Onset& o) { return std::abs(o.beat - rel) < 1e-6; });
          if (struck) continue;
          double vel = 1.0;
          for (const Onset& o : ons)
            if (o.beat < rel) vel = o.velocity * 0.9;
          ons.push_back({rel, bar - rel, vel, ""});
        }
        std::sort(ons.begin(), ons.end(), [](const Onset& a, const Onset& c) { return a.beat < c.beat; });
        for (size_t i = 0; i < ons.size(); ++i) {
          double at = bar0 + ons[i].beat;
          const ChordSpan& span = span_at(m, at);
          double end = std::min({at + ons[i].beats, span.beat + span.beats,
                                 bar0 + (i + 1 < ons.size() ? ons[i + 1].beat : bar + ons[0].beat)});
          auto voices = voicing(span.chord, p.floor, p.full);
          for (size_t j = 0; j < voices.size(); ++j)
            note(at, end, voices[j], p.velocity * ons[i].velocity,
                 std::llround(static_cast<double>(j) * p.strum_ms / 1000.0 * fs));
        }
      }
      break;
    case Part::Kind::Arp: {
      long long steps = std::llround(m.beats() / p.step);
      for (long long k = 0; k < steps; ++k) {
        double at = static_cast<double>(k) * p.step;
        double in_bar = at - std::floor(at / bar + 1e-9) * bar;
        size_t kb = static_cast<size_t>(std::llround(in_bar / p.step));
        int idx = p.pattern[kb % p.pattern.size()] - 1;
        auto tones = arp_tones(m.chord_at(at), p.floor);
        int n = static_cast<int>(tones.size());
        int midi = tones[static_cast<size_t>(idx % n)] + 12 * (idx / n);
        double accent = std::abs(at - std::round(at)) < 1e-6 ? 1.0 : 0.82;
        note(at, at + p.step * p.gate, midi, p.velocity * accent);
      }
      break;
    }
    case Part::Kind::Bass:
      for (int b = 0; b < m.bars; ++b) {
        for (size_t i = 0; i < p.rhythm.size(); ++i) {
          const Onset& o = p.rhythm[i];
          double at = b * bar + o.beat;
          double next = b * bar + (i + 1 < p.rhythm.size() ? p.rhythm[i + 1].beat : bar + p.rhythm[0].beat);
          note(at, std::min(at + o.beats, next), bass_note(m, p, at, o.degree), p.velocity * o.velocity);
        }
      }
      break;
    case Part::Kind::Melody:
      for (const NoteEvent& e : p.melody)
        for (int midi : e.midi) note(e.beat, e.beat + e.beats, midi, p.velocity * e.velocity);
      break;
    case Part::Kind::Drums:
      for (int b = 0; b < m.bars; ++b) {
        if ((b - p.offset) % p.every != 0) continue;
        for (const Onset& o : p.rhythm)
          play_drum(p.instrument, out, tm.sample_at(b * bar + o.beat) + hz.offset(fs),
                    hz.velocity(p.velocity * o.velocity), fs, ++note_seed * 0x9E3779B97F4A7C15ull);
      }
      break;
    case Part::Kind::Cicada: {
      uint64_t i = 0;
      for (const CicadaCall& c : p.calls)
        play_cicada(p.instrument, out, std::llround(c.start * fs), c.dur, db_to_gain(c.level_db), p.pitch, fs,
                    seed + 1013 * ++i);
      break;
    }
  }
}

}  // namespace

size_t loop_samples(const MusicRecipe& m, double fs) { return static_cast<size_t>(std::llround(m.seconds() * fs)); }

std::vector<double> render_music(const MusicRecipe& m, double fs, uint64_t seed) {
  const size_t n = loop_samples(m, fs);
  Track dry(n, true), send(n, true);
  for (size_t i = 0; i < m.parts.size(); ++i) {
    const Part& p = m.parts[i];
    Track t(n, true);
    render_part(t, m, p, fs, seed + 0x1000193ull * (i + 1));
    double g = db_to_gain(p.gain_db);
    for (size_t k = 0; k < n; ++k) {
      dry.s[k] += t.s[k] * g;
      send.s[k] += t.s[k] * g * p.reverb;
    }
  }
  if (m.reverb.on) {
    Reverb rv(fs, m.reverb.room, m.reverb.damp, m.reverb.predelay);
    process_circular(send.s, [&](double x) { return rv.process(x); });
    for (size_t k = 0; k < n; ++k) dry.s[k] += m.reverb.wet * send.s[k];
  }
  Biquad hp = Biquad::highpass(30.0, 0.707, fs);
  process_circular(dry.s, [&](double x) { return hp.process(x); });
  if (m.lowpass > 0) {
    Biquad lp = Biquad::lowpass(m.lowpass, 0.707, fs);
    process_circular(dry.s, [&](double x) { return lp.process(x); });
  }
  return std::move(dry.s);
}

}  // namespace soundgen
