#pragma once
// The clip recipes of content/sound/clips.json: what every clip of the two sound banks is made
// of. The reader checks the whole file and reports the first fault with the file, the clip and
// the field it is in, so a typo in a parameter never silently changes a sound.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "tools/soundgen/dsp.hpp"

namespace soundgen {

struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Note names: "C4" is middle C (MIDI 60), "A4" 440 Hz; "#" raises and "b" lowers a semitone.
// Throws RecipeError naming the text when it is not a note.
int parse_note(std::string_view text);

// A chord symbol such as "Fmaj7", "Em7", "C7sus4", "Bbm6" or "G/B".
struct Chord {
  std::string symbol;
  int root = 0;                // pitch class, C = 0
  int bass = 0;                // pitch class of the lowest note (the slash note, else the root)
  std::vector<int> intervals;  // semitones above the root, ascending, root (0) first
};
Chord parse_chord(std::string_view symbol);

// --- effects ---------------------------------------------------------------------------------

struct FilterSpec {
  enum class Type { None, Lowpass, Highpass, Bandpass };
  Type type = Type::None;
  double freq = 1000, freq_end = -1, q = 0.707;  // freq_end < 0: fixed cutoff
};

struct Sweep {
  double from = 440, to = -1, time = -1;  // to < 0: no sweep; time < 0: over the whole sound
  bool exponential = true;
  double at(double t, double dur) const;
};

struct ToneLayer {
  Osc::Wave wave = Osc::Wave::Sine;
  Sweep freq;
  double width = 0.5, detune_cents = 0, vibrato_rate = 0, vibrato_semitones = 0, drive = 0;
  FilterSpec filter;
};

struct NoiseLayer {
  Noise::Color color = Noise::Color::White;
  FilterSpec filter, filter2;
  double am_rate = 0, am_depth = 0;
};

struct Partial {
  double ratio = 1, amp = 1, t60 = 0.5;
};
struct Hit {
  double time = 0, velocity = 1;
};

// Struck resonators: decaying partials above a base frequency, struck once or more.
struct ModalLayer {
  double freq = 440;
  std::vector<Partial> partials;
  std::vector<Hit> hits{{0.0, 1.0}};
  double strike_ms = 0, strike_freq = 3000, strike_gain = 0;  // noise click at each hit
  double drop_semitones = 0, drop_time = 0.05;                // pitch falls to freq after a hit
};

struct FmLayer {
  double freq = 440, ratio = 1, index = 1, index_t60 = 0;
};

struct NoteEvent {
  double beat = 0, beats = 1, velocity = 1;
  std::vector<int> midi;  // empty: a rest
};

struct NotesLayer {
  std::string instrument;
  double bpm = 120;
  std::vector<NoteEvent> notes;
};

struct PluckLayer {
  double freq = 110, t60 = 0.5, brightness = 0.5;
};

// Many tiny random sounds: clicks (crackle, crinkle, gravel) or bubbles (water).
struct GrainsLayer {
  enum class Kind { Click, Bubble };
  Kind kind = Kind::Click;
  double rate = 50, rate_end = -1;
  double len_lo = 1, len_hi = 3;  // milliseconds
  double freq_lo = 2000, freq_hi = 6000;
  double gain_lo = -12, gain_hi = 0;  // dB
  double q = 1.0, rise = 1.5;
};

struct Layer {
  double at = 0, dur = -1, gain_db = 0;  // dur < 0: to the end of the clip
  Envelope env;
  uint64_t seed = 0;
  std::variant<ToneLayer, NoiseLayer, ModalLayer, FmLayer, NotesLayer, PluckLayer, GrainsLayer> body;
};

struct ReverbSpec {
  bool on = false;
  double room = 0.5, damp = 0.5, wet = 0.2, predelay = 0.0;
};

struct EffectRecipe {
  double length = 0.5;
  std::vector<Layer> layers;
  double highpass = 0, lowpass = 0;  // 0: none
  ReverbSpec reverb;
  double fade_in = 0.002, fade_out = 0.02;
};

// --- music -----------------------------------------------------------------------------------

struct ChordSpan {
  double beat = 0, beats = 4;
  Chord chord;
};
struct Onset {
  double beat = 0, beats = 1, velocity = 1;
  std::string degree;
};
struct CicadaCall {
  double start = 0, dur = 5, level_db = 0;
};

struct Part {
  enum class Kind { Chords, Arp, Bass, Melody, Drums, Cicada };
  Kind kind = Kind::Chords;
  std::string instrument;  // instrument name, or the cicada species
  double gain_db = 0, reverb = 0.2, velocity = 0.8;
  int floor = 52;     // lowest note of a voicing / arpeggio / bass line (MIDI)
  bool full = false;  // chords: keep the root in four-note voicings
  double strum_ms = 0;
  std::vector<Onset> rhythm;  // chords, bass, drums: onsets within one bar
  std::vector<int> pattern;   // arp: chord-tone indices, 1-based
  double step = 0.5;          // arp: beats per step
  double gate = 0.9;          // arp: fraction of a step that a note lasts
  std::vector<NoteEvent> melody;
  std::vector<CicadaCall> calls;
  double pitch = 0;  // cicada: main frequency, 0 = the species' own
  int every = 1;     // drums: play the pattern in every n-th bar only (offset by `offset`)
  int offset = 0;
};

struct MusicRecipe {
  double bpm = 80;
  int beats_per_bar = 4;
  int bars = 8;
  double swing = 0;
  std::vector<ChordSpan> chords;  // covers the whole loop
  std::vector<Part> parts;
  ReverbSpec reverb{true, 0.7, 0.5, 1.0, 0.02};
  double lowpass = 0;
  double beats() const { return static_cast<double>(bars * beats_per_bar); }
  double seconds() const { return beats() * 60.0 / bpm; }
  const Chord& chord_at(double beat) const;
  const Chord& chord_after(double beat) const;  // the next chord change after `beat` (wrapping)
};

struct Clip {
  std::string name, bank, about;
  uint64_t seed = 0;
  std::variant<EffectRecipe, MusicRecipe> recipe;
  bool is_music() const { return std::holds_alternative<MusicRecipe>(recipe); }
};

struct Recipes {
  int sample_rate = 32000;
  double se_loudness_db = -18, bgm_loudness_db = -20, peak_ceiling_db = -1.5;
  std::vector<Clip> clips;
  const Clip* find(std::string_view name) const;
};

// Reads and checks a recipes file. Throws RecipeError("FILE: where: what") on any fault.
Recipes load_recipes(const std::filesystem::path& file);
// The same from text; `source` names it in messages.
Recipes parse_recipes(const std::string& text, const std::string& source);

// Notes written as "E5/1.5", "r/0.5", "C5+E5+G5/2@0.7" (note or chord, slash beats, at
// velocity). Beats default to 1, velocity to 1. "|" marks a bar line: with `bar_beats` given,
// each one must fall at the end of a bar, which catches a note of the wrong length early.
// Returns events with their start beats.
std::vector<NoteEvent> parse_notes(std::string_view text, const std::string& where, double bar_beats = 0);

}  // namespace soundgen
