/*
 * Turns the JSON text of the recipes into checked Recipes, or throws a RecipeError that names the
 * source and the path of the offending key. load_recipes reads the file and gives its text to
 * parse_recipes, which hands each clip to read_effect or read_music according to its bank; these
 * go down into layers or parts, and the compact strings go to the note, chord and rhythm parsers.
 * Objects are read through Obj, whose finish() has to follow the last read. The limits of inner
 * values depend on outer ones, so sample rate, clip length, tempo and bar count are read first.
 * The lookups near the end serve rendering.
 */
#include "tools/soundgen/recipe.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/soundgen/instruments.hpp"

namespace soundgen {
using json = nlohmann::json;

namespace {

// Gives at most six significant digits, the stream's default. This is more than message text:
// read_part builds the default rhythm with it, "0/4" for a bar of 4 beats, and parses that again.
std::string fmt_num(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// One JSON object of the recipes, with the path that names it in messages. Every key read is
// remembered, so that finish() can reject keys nobody reads (typos).
class Obj {
 public:
  // Keeps a reference to the JSON value, which must outlive this object. where_ is already set
  // when the body runs, so fail() can use it.
  Obj(const json& j, std::string where) : j_(j), where_(std::move(where)) {
    if (!j_.is_object()) fail("must be an object");
  }
  [[noreturn]] void fail(const std::string& what) const { throw RecipeError(where_ + ": " + what); }
  const std::string& where() const { return where_; }
  std::string at(const char* key) const { return where_ + "." + key; }
  // Asking does not mark the key as read, so a key that is only tested here is still rejected by
  // finish().
  bool has(const char* key) const { return j_.contains(key); }
  // Callers test has() first: for an absent key at() throws the library's own exception, which is
  // no RecipeError and would carry no path.
  const json& raw(const char* key) {
    used_.insert(key);
    return j_.at(key);
  }
  // The default is returned without a range check. Callers use this to pass -1 where the permitted
  // range starts higher, so that -1 can only mean the key was absent.
  double num(const char* key, double def, double lo, double hi) {
    if (!has(key)) return def;
    return num_req(key, lo, hi);
  }
  double num_req(const char* key, double lo, double hi) {
    if (!has(key)) fail("missing \"" + std::string(key) + "\"");
    const json& v = raw(key);
    if (!v.is_number()) throw RecipeError(at(key) + ": must be a number (is " + v.dump() + ")");
    double d = v.get<double>();
    // Both limits are permitted values. The test is written as a negation so that a NaN would fail
    // it as well.
    if (!(d >= lo && d <= hi))
      throw RecipeError(at(key) + ": must lie between " + fmt_num(lo) + " and " + fmt_num(hi) + " (is " + v.dump() +
                        ")");
    return d;
  }
  int integer(const char* key, int def, int lo, int hi) {
    if (!has(key)) return def;
    const json& v = raw(key);
    // The library tells integers from floating-point numbers by how they are written, so 4.0 is
    // refused here although its value is whole.
    if (!v.is_number_integer()) throw RecipeError(at(key) + ": must be a whole number (is " + v.dump() + ")");
    // The range is tested before narrowing to int, so 5000000000 is reported instead of being cut
    // to some other number.
    long long d = v.get<long long>();
    if (d < lo || d > hi)
      throw RecipeError(at(key) + ": must lie between " + std::to_string(lo) + " and " + std::to_string(hi) + " (is " +
                        v.dump() + ")");
    return static_cast<int>(d);
  }
  std::string str(const char* key, const std::string& def) {
    if (!has(key)) return def;
    const json& v = raw(key);
    if (!v.is_string()) throw RecipeError(at(key) + ": must be a text (is " + v.dump() + ")");
    return v.get<std::string>();
  }
  // An empty text counts as present; a caller that needs content tests for it, as parse_recipes
  // does for "about".
  std::string str_req(const char* key) {
    if (!has(key)) fail("missing \"" + std::string(key) + "\"");
    return str(key, "");
  }
  bool boolean(const char* key, bool def) {
    if (!has(key)) return def;
    const json& v = raw(key);
    if (!v.is_boolean()) throw RecipeError(at(key) + ": must be true or false (is " + v.dump() + ")");
    return v.get<bool>();
  }
  // One of `choices`, returned as its index.
  size_t choice(const char* key, size_t def, std::initializer_list<const char*> choices) {
    if (!has(key)) return def;
    std::string s = str(key, "");
    size_t i = 0;
    std::string list;
    for (const char* c : choices) {
      // Callers cast the returned index straight to an enum, so the order of the choices has to
      // follow the order of the enum's values.
      if (s == c) return i;
      list += (i ? ", " : "") + std::string(c);
      ++i;
    }
    throw RecipeError(at(key) + ": \"" + s + "\" is not one of " + list);
  }
  // Looks at this object's own keys only; a nested object needs its own Obj and its own finish().
  // Since a key counts once it is read, one that belongs to another branch, such as "width" in a
  // noise layer, is reported as unknown.
  void finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!used_.count(it.key())) fail("unknown key \"" + it.key() + "\"");
  }

 private:
  const json& j_;
  std::string where_;
  std::set<std::string> used_;
};

// The pointers lead into the parsed document and are valid only while it lives. A list that is
// present but empty passes even when `required` is set, so callers that need an element test for
// that themselves.
std::vector<const json*> array_of(Obj& o, const char* key, bool required) {
  std::vector<const json*> out;
  if (!o.has(key)) {
    if (required) o.fail("missing \"" + std::string(key) + "\"");
    return out;
  }
  const json& a = o.raw(key);
  if (!a.is_array()) throw RecipeError(o.at(key) + ": must be a list");
  for (const json& e : a) out.push_back(&e);
  return out;
}

// [lo, hi] pairs such as "len_ms": [1, 3].
std::pair<double, double> range_of(Obj& o, const char* key, std::pair<double, double> def, double lo, double hi) {
  if (!o.has(key)) return def;
  const json& a = o.raw(key);
  if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number())
    throw RecipeError(o.at(key) + ": must be a pair of numbers [low, high] (is " + a.dump() + ")");
  double x = a[0].get<double>(), y = a[1].get<double>();
  // Equal ends are accepted and give a fixed value. Testing x against lo and y against hi is
  // enough, because x <= y bounds the other two cases.
  if (!(x >= lo && y <= hi && x <= y))
    throw RecipeError(o.at(key) + ": must be an ascending pair between " + fmt_num(lo) + " and " + fmt_num(hi) +
                      " (is " + a.dump() + ")");
  return {x, y};
}

// Rows of numbers such as "partials": [[1, 1, 0.5], ...].
std::vector<std::vector<double>> rows_of(Obj& o, const char* key, size_t width, bool required) {
  // Checks only the shape and that the entries are numbers. The columns differ in meaning, so
  // their ranges are left to the caller.
  std::vector<std::vector<double>> rows;
  size_t i = 0;
  for (const json* r : array_of(o, key, required)) {
    std::string where = o.at(key) + "[" + std::to_string(i++) + "]";
    if (!r->is_array() || r->size() != width)
      throw RecipeError(where + ": must be a list of " + std::to_string(width) + " numbers (is " + r->dump() + ")");
    std::vector<double> row;
    for (const json& v : *r) {
      if (!v.is_number()) throw RecipeError(where + ": must hold numbers only (is " + r->dump() + ")");
      row.push_back(v.get<double>());
    }
    rows.push_back(row);
  }
  return rows;
}

// The whole of `s` must be used up, so "1.5x" fails. from_chars ignores the locale and takes
// neither leading blanks nor a leading "+". `token` is the larger piece that `s` was cut from and
// serves the message only.
double parse_number(std::string_view s, const std::string& where, std::string_view token) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty())
    throw RecipeError(where + ": \"" + std::string(token) + "\" has a bad number \"" + std::string(s) + "\"");
  return v;
}

// The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> split_ws(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    // Trailing blanks leave j equal to i; without the test they would add an empty token.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Without the key the whole of `def` is used. Within a given object only attack and release fall
// back to `def`, while an omitted hold or decay is 0.
Envelope read_env(Obj& parent, const char* key, Envelope def) {
  if (!parent.has(key)) return def;
  // Paths grow with nesting, so a bad attack is reported as clip "x".layers[0].env.attack.
  Obj o(parent.raw(key), parent.at(key));
  Envelope e;
  e.attack = o.num("attack", def.attack, 0, 10);
  e.hold = o.num("hold", 0, 0, 60);
  e.decay = o.num("decay", 0, 0, 60);
  e.release = o.num("release", def.release, 0, 10);
  o.finish();
  return e;
}

FilterSpec read_filter(Obj& parent, const char* key, double fs) {
  FilterSpec f;
  if (!parent.has(key)) return f;
  Obj o(parent.raw(key), parent.at(key));
  // The list leaves out the enum's value 0, hence the 1 added to the index: "bandpass" has index 2
  // and becomes value 3.
  f.type = static_cast<FilterSpec::Type>(1 + o.choice("type", 0, {"lowpass", "highpass", "bandpass"}));
  // Frequencies have to stay below half the sample rate; at 32000 Hz the limit is 15680 Hz.
  f.freq = o.num_req("freq", 10, 0.49 * fs);
  f.freq_end = o.num("freq_end", -1, 10, 0.49 * fs);
  f.q = o.num("q", 0.707, 0.1, 30);
  o.finish();
  return f;
}

// Without the key `def` is returned as it is, its `on` flag included. Any object, even an empty
// {}, switches the reverb on and takes the omitted values from `def`.
ReverbSpec read_reverb(Obj& parent, ReverbSpec def) {
  if (!parent.has("reverb")) return def;
  Obj o(parent.raw("reverb"), parent.at("reverb"));
  ReverbSpec r;
  r.on = true;
  r.room = o.num("room", def.room, 0, 1);
  r.damp = o.num("damp", def.damp, 0, 1);
  r.wet = o.num("wet", def.wet, 0, 2);
  r.predelay = o.num("predelay", def.predelay, 0, 0.5);
  o.finish();
  return r;
}

std::vector<Hit> read_hits(Obj& o, double length) {
  std::vector<Hit> hits;
  for (auto& r : rows_of(o, "hits", 2, false)) {
    if (r[0] < 0 || r[0] >= length || r[1] <= 0 || r[1] > 2)
      throw RecipeError(o.at("hits") + ": a hit needs a time inside the clip and a velocity in (0, 2]");
    hits.push_back({r[0], r[1]});
  }
  // A missing list and an empty one both mean a single hit at the start with velocity 1.
  if (hits.empty()) hits.push_back({0.0, 1.0});
  return hits;
}

// Reads the keys common to all types, then those of the one type. finish() runs after the
// branches, so each branch must read every key its type permits.
Layer read_layer(const json& j, const std::string& where, double length, double fs, uint64_t seed) {
  Obj o(j, where);
  Layer l;
  std::string type = o.str_req("type");
  // Stopping 1 ms before the end of the clip keeps the range of "dur" on the next line from being
  // empty.
  l.at = o.num("at", 0, 0, length - 0.001);
  // Without a value the layer fills the rest of the clip. The slack of 1e-9 absorbs rounding: with
  // length 0.3 and at 0.1 the difference comes out just below 0.2, and a written 0.2 must still
  // pass.
  l.dur = o.num("dur", length - l.at, 0.001, length - l.at + 1e-9);
  l.gain_db = o.num("gain_db", 0, -80, 24);
  l.env = read_env(o, "env", Envelope{});
  // The product is formed before the xor, so the default 0 leaves the layer's seed as it came in.
  // As the factor is odd, different numbers give different seeds.
  l.seed = seed ^ static_cast<uint64_t>(o.integer("seed", 0, 0, 1 << 30)) * 0x9E3779B97F4A7C15ull;
  const double nyq = 0.49 * fs;
  if (type == "tone") {
    ToneLayer t;
    t.wave = static_cast<Osc::Wave>(o.choice("wave", 0, {"sine", "triangle", "saw", "square", "pulse"}));
    t.freq.from = o.num_req("freq", 10, nyq);
    // Sweep::at reads a negative end as a constant frequency, and a negative time as a sweep over
    // the duration it is given. Both ends are at least 10 Hz when set, so the ratio of the
    // exponential curve is defined.
    t.freq.to = o.num("freq_end", -1, 10, nyq);
    t.freq.time = o.num("sweep", -1, 0.001, 60);
    t.freq.exponential = o.choice("sweep_curve", 0, {"exp", "linear"}) == 0;
    t.width = o.num("width", 0.5, 0.02, 0.98);
    t.detune_cents = o.num("detune_cents", 0, 0, 1200);
    if (o.has("vibrato")) {
      Obj v(o.raw("vibrato"), o.at("vibrato"));
      t.vibrato_rate = v.num_req("rate", 0.1, 40);
      t.vibrato_semitones = v.num_req("semitones", 0, 12);
      v.finish();
    }
    t.drive = o.num("drive", 0, 0, 1);
    t.filter = read_filter(o, "filter", fs);
    l.body = t;
  } else if (type == "noise") {
    NoiseLayer n;
    n.color = static_cast<Noise::Color>(o.choice("color", 0, {"white", "pink", "brown"}));
    n.filter = read_filter(o, "filter", fs);
    n.filter2 = read_filter(o, "filter2", fs);
    if (o.has("am")) {
      Obj a(o.raw("am"), o.at("am"));
      n.am_rate = a.num_req("rate", 0.1, 200);
      n.am_depth = a.num_req("depth", 0, 1);
      a.finish();
    }
    l.body = n;
  } else if (type == "modal") {
    ModalLayer m;
    m.freq = o.num_req("freq", 10, nyq);
    for (auto& r : rows_of(o, "partials", 3, true)) {
      if (r[0] <= 0 || r[1] < 0 || r[2] <= 0)
        throw RecipeError(o.at("partials") + ": a partial is [ratio > 0, amplitude >= 0, decay seconds > 0]");
      m.partials.push_back({r[0], r[1], r[2]});
    }
    // rows_of reports a missing list but lets an empty one through.
    if (m.partials.empty()) o.fail("needs at least one partial");
    m.hits = read_hits(o, length);
    if (o.has("strike")) {
      Obj s(o.raw("strike"), o.at("strike"));
      m.strike_ms = s.num_req("ms", 0.1, 100);
      // At the lowest sample rate that parse_recipes accepts, 8000 Hz, nyq is 3920 Hz, so the
      // unchecked default of 3000 still lies within the range.
      m.strike_freq = s.num("freq", 3000, 50, nyq);
      m.strike_gain = db_to_gain(s.num("gain_db", 0, -80, 24));
      s.finish();
    }
    if (o.has("drop")) {
      Obj d(o.raw("drop"), o.at("drop"));
      m.drop_semitones = d.num_req("semitones", 0, 24);
      m.drop_time = d.num("time", 0.05, 0.001, 2);
      d.finish();
    }
    l.body = m;
  } else if (type == "fm") {
    FmLayer f;
    f.freq = o.num_req("freq", 10, nyq);
    f.ratio = o.num("ratio", 1, 0.01, 32);
    f.index = o.num("index", 1, 0, 50);
    f.index_t60 = o.num("index_t60", 0, 0, 60);
    l.body = f;
  } else if (type == "notes") {
    NotesLayer n;
    n.instrument = o.str_req("instrument");
    if (!is_instrument(n.instrument))
      throw RecipeError(o.at("instrument") + ": unknown instrument \"" + n.instrument + "\"");
    n.bpm = o.num("bpm", 120, 20, 600);
    n.notes = parse_notes(o.str_req("notes"), o.at("notes"));
    l.body = n;
  } else if (type == "pluck") {
    PluckLayer p;
    p.freq = o.num_req("freq", 20, 4000);
    p.t60 = o.num("t60", 0.5, 0.01, 20);
    p.brightness = o.num("brightness", 0.5, 0, 1);
    l.body = p;
  } else if (type == "grains") {
    GrainsLayer g;
    g.kind = static_cast<GrainsLayer::Kind>(o.choice("grain", 0, {"click", "bubble"}));
    g.rate = o.num_req("rate", 0.1, 5000);
    g.rate_end = o.num("rate_end", -1, 0.1, 5000);
    std::tie(g.len_lo, g.len_hi) = range_of(o, "len_ms", {1, 3}, 0.1, 500);
    std::tie(g.freq_lo, g.freq_hi) = range_of(o, "freq", {2000, 6000}, 20, nyq);
    std::tie(g.gain_lo, g.gain_hi) = range_of(o, "level_db", {-12, 0}, -80, 24);
    g.q = o.num("q", 1.0, 0.1, 30);
    g.rise = o.num("rise", 1.5, 0.25, 8);
    l.body = g;
  } else {
    throw RecipeError(o.at("type") + ": unknown layer type \"" + type +
                      "\" (tone, noise, modal, fm, notes, pluck or grains)");
  }
  o.finish();
  return l;
}

EffectRecipe read_effect(Obj& o, double fs, uint64_t seed) {
  EffectRecipe e;
  // Comes before the layers, whose start and duration are limited by it.
  e.length = o.num_req("length", 0.05, 3.5);
  size_t i = 0;
  for (const json* lj : array_of(o, "layers", true)) {
    // The seed depends on the layer's position: the first gets seed + 7919, the second seed +
    // 15838. Inserting or moving a layer therefore changes the random numbers of those whose
    // position shifts.
    e.layers.push_back(
        read_layer(*lj, o.at("layers") + "[" + std::to_string(i) + "]", e.length, fs, seed + 7919 * (i + 1)));
    ++i;
  }
  if (e.layers.empty()) o.fail("needs at least one layer");
  e.highpass = o.num("highpass", 0, 0, 0.45 * fs);
  e.lowpass = o.num("lowpass", 0, 0, 0.49 * fs);
  e.reverb = read_reverb(o, ReverbSpec{false, 0.4, 0.5, 0.2, 0.0});
  e.fade_in = o.num("fade_in", 0.002, 0.0005, 1);
  e.fade_out = o.num("fade_out", 0.02, 0.001, 2);
  // The fades must fit side by side. In a clip of 0.05 s a fade_in of 0.04 fails with the default
  // fade_out of 0.02, as they add up to 0.06.
  if (e.fade_in + e.fade_out > e.length) o.fail("fade_in and fade_out are longer than the clip");
  return e;
}

// "BEAT[/BEATS][:DEGREE][@VELOCITY]" tokens, e.g. "0/1.5:R" or "2.5@0.4".
std::vector<Onset> parse_rhythm(std::string_view text, const std::string& where, double bar_beats, bool degrees) {
  std::vector<Onset> out;
  for (std::string_view tok : split_ws(text)) {
    Onset on;
    std::string_view s = tok;
    // The pieces are cut off from the right: velocity, then degree, then length. For "0/1.5:R" the
    // colon yields R and leaves "0/1.5", and the slash yields 1.5 and leaves "0". Taking the slash
    // first would hand "1.5:R" to parse_number, which would refuse it.
    if (auto p = s.find('@'); p != std::string_view::npos) {
      on.velocity = parse_number(s.substr(p + 1), where, tok);
      s = s.substr(0, p);
    }
    if (auto p = s.find(':'); p != std::string_view::npos) {
      if (!degrees) throw RecipeError(where + ": \"" + std::string(tok) + "\": only bass lines take a degree");
      on.degree = std::string(s.substr(p + 1));
      static const std::set<std::string> kDegrees = {"R", "3", "5", "7", "8", "ap", "ab"};
      if (!kDegrees.count(on.degree) && !(on.degree.size() > 1 && (on.degree[0] == '+' || on.degree[0] == '-')))
        throw RecipeError(where + ": \"" + std::string(tok) +
                          "\": degree must be R, 3, 5, 7, 8, ap, ab or a semitone step such as +2");
      // The test above has refused an empty degree, so the first character exists. The sign is
      // dropped because parse_number takes no "+"; the stored text keeps it, and bass_note reads
      // it with std::stoi.
      if (on.degree[0] == '+' || on.degree[0] == '-') parse_number(on.degree.substr(1), where, tok);
      s = s.substr(0, p);
    } else if (degrees) {
      on.degree = "R";
    }
    if (auto p = s.find('/'); p != std::string_view::npos) {
      on.beats = parse_number(s.substr(p + 1), where, tok);
      s = s.substr(0, p);
    }
    on.beat = parse_number(s, where, tok);
    // Only the start must lie inside the bar. A length may reach past it, since render_part ends a
    // chord or bass note at the next onset at the latest.
    if (on.beat < 0 || on.beat >= bar_beats || on.beats <= 0 || on.velocity <= 0 || on.velocity > 2)
      throw RecipeError(where + ": \"" + std::string(tok) +
                        "\" must start inside the bar, last more than 0 beats and have a velocity in (0, 2]");
    out.push_back(on);
  }
  if (out.empty()) throw RecipeError(where + ": the rhythm is empty");
  // render_part takes the following entry as the end of a bass note. Unsorted, "2 0" would give
  // the note on beat 2 an end on beat 0.
  std::sort(out.begin(), out.end(), [](const Onset& a, const Onset& b) { return a.beat < b.beat; });
  return out;
}

// Needs the bar length, tempo and bar count of `m` to be set. Cicada parts go their own way
// because they name a species and give their times in seconds, not beats.
Part read_part(const json& j, const std::string& where, const MusicRecipe& m, double fs) {
  Obj o(j, where);
  Part p;
  // choice() would quietly turn a missing kind into "chords".
  if (!o.has("kind")) o.fail("missing \"kind\"");
  p.kind = static_cast<Part::Kind>(o.choice("kind", 0, {"chords", "arp", "bass", "melody", "drums", "cicada"}));
  p.gain_db = o.num("gain_db", 0, -80, 24);
  p.reverb = o.num("reverb", 0.2, 0, 2);
  p.velocity = o.num("velocity", 0.8, 0.01, 2);
  double bar = m.beats_per_bar;
  if (p.kind == Part::Kind::Cicada) {
    p.instrument = o.str_req("species");
    if (!is_cicada(p.instrument)) throw RecipeError(o.at("species") + ": unknown species \"" + p.instrument + "\"");
    p.pitch = o.num("pitch", 0, 0, 0.45 * fs);
    for (auto& r : rows_of(o, "calls", 3, true)) {
      // Start and duration are limited separately, so a call may run past the loop end: in a loop
      // of 20 s, one from 18 s lasting 5 s carries on for 3 s at the start.
      if (r[0] < 0 || r[0] >= m.seconds() || r[1] < 0.5 || r[1] > m.seconds())
        throw RecipeError(o.at("calls") + ": a call is [start inside the loop, seconds 0.5 to the loop length, dB]");
      p.calls.push_back({r[0], r[1], r[2]});
    }
    if (p.calls.empty()) o.fail("needs at least one call");
  } else {
    p.instrument = o.str_req("instrument");
    bool drum = p.kind == Part::Kind::Drums;
    if (drum ? !is_drum(p.instrument) : !is_instrument(p.instrument))
      throw RecipeError(o.at("instrument") + ": unknown " + (drum ? "drum" : "instrument") + " \"" + p.instrument +
                        "\"");
    if (o.has("floor")) p.floor = parse_note(o.str("floor", ""));
    switch (p.kind) {
      case Part::Kind::Chords:
        p.full = o.boolean("full", false);
        p.strum_ms = o.num("strum_ms", 0, 0, 200);
        // The default is one stroke that lasts the whole bar.
        p.rhythm = parse_rhythm(o.str("rhythm", "0/" + fmt_num(bar)), o.at("rhythm"), bar, false);
        break;
      case Part::Kind::Arp: {
        // The named string keeps the text alive while the loop walks over views into it.
        const std::string pattern = o.str_req("pattern");
        for (std::string_view t : split_ws(pattern)) {
          double v = parse_number(t, o.at("pattern"), t);
          // Tones count from 1, and render_part moves numbers beyond the chord up by octaves. For
          // a triad, 4 becomes index 3: 3 % 3 picks the lowest tone again and 3 / 3 raises it by
          // 12 semitones.
          if (v < 1 || v > 16 || v != std::floor(v))
            throw RecipeError(o.at("pattern") + ": \"" + std::string(t) + "\" must be a chord-tone number 1 to 16");
          p.pattern.push_back(static_cast<int>(v));
        }
        if (p.pattern.empty()) o.fail("the arp pattern is empty");
        p.step = o.num("step", 0.5, 0.0625, 4);
        // A multiple of the step: 0.9 of a step of 0.5 sounds for 0.45 beats, and a value above 1
        // lets notes overlap.
        p.gate = o.num("gate", 0.9, 0.05, 4);
        break;
      }
      case Part::Kind::Bass:
        if (!o.has("floor")) p.floor = 33;  // A1
        p.rhythm = parse_rhythm(o.str("rhythm", "0/" + fmt_num(bar)), o.at("rhythm"), bar, true);
        break;
      case Part::Kind::Melody: {
        p.melody = parse_notes(o.str_req("notes"), o.at("notes"), bar);
        // Notes follow each other without gaps, so the end of the last one is the total. Rests are
        // events too and count towards it.
        double total = p.melody.empty() ? 0 : p.melody.back().beat + p.melody.back().beats;
        if (std::abs(total - m.beats()) > 1e-6)
          throw RecipeError(o.at("notes") + ": the notes last " + fmt_num(total) + " beats, the loop " +
                            fmt_num(m.beats()));
        break;
      }
      case Part::Kind::Drums:
        p.rhythm = parse_rhythm(o.str_req("rhythm"), o.at("rhythm"), bar, false);
        // render_part uses this as a divisor, hence the minimum of 1. With every 4 and offset 3
        // the pattern plays in bars 3, 7, 11 and so on, counted from 0.
        p.every = o.integer("every", 1, 1, 64);
        p.offset = o.integer("offset", 0, 0, 63);
        break;
      // Cicada parts took the branch above; the label only completes the switch.
      case Part::Kind::Cicada:
        break;
    }
  }
  o.finish();
  return p;
}

MusicRecipe read_music(Obj& o, double fs) {
  MusicRecipe m;
  m.bpm = o.num_req("bpm", 30, 240);
  m.beats_per_bar = o.integer("beats_per_bar", 4, 2, 7);
  m.bars = o.integer("bars", 8, 1, 64);
  // integer() has filled in 8 by now, so a missing key has to be tested for separately.
  if (!o.has("bars")) o.fail("missing \"bars\"");
  // At 120 bpm with 4 beats to the bar, 8 bars last 16 s and are refused, while 16 bars last 32 s
  // and pass.
  if (m.seconds() < 20 - 1e-9 || m.seconds() > 40 + 1e-9)
    o.fail("the loop lasts " + fmt_num(m.seconds()) + " s; music loops last 20 to 40 s");
  // At the limit of 0.5 the first half of a beat takes 0.75 of its time and the second 0.25, so
  // the order of notes is kept.
  m.swing = o.num("swing", 0, 0, 0.5);
  auto bars = array_of(o, "chords", true);
  if (bars.size() != static_cast<size_t>(m.bars))
    o.fail("\"chords\" has " + std::to_string(bars.size()) + " bars, the loop " + std::to_string(m.bars));
  for (size_t b = 0; b < bars.size(); ++b) {
    std::string where = o.at("chords") + "[" + std::to_string(b) + "]";
    if (!bars[b]->is_string()) throw RecipeError(where + ": must be a text of chord symbols");
    // get_ref yields the string inside the document, so the views stay valid. A copy made here
    // would be gone after this statement.
    auto syms = split_ws(bars[b]->get_ref<const std::string&>());
    if (syms.empty()) throw RecipeError(where + ": a bar needs a chord");
    // The chords of a bar share it equally: two in a bar of 4 beats get 2 each. In bar 2, counted
    // from 0, the second of them starts at 2 * 4 + 2 = 10. The spans thus lie in order and without
    // gaps, which the chord lookups rely on.
    double len = static_cast<double>(m.beats_per_bar) / static_cast<double>(syms.size());
    for (size_t k = 0; k < syms.size(); ++k) {
      ChordSpan span;
      span.beat = static_cast<double>(b * m.beats_per_bar) + static_cast<double>(k) * len;
      span.beats = len;
      try {
        span.chord = parse_chord(syms[k]);
      } catch (const RecipeError& e) {
        throw RecipeError(where + ": " + e.what());
      }
      m.chords.push_back(span);
    }
  }
  size_t i = 0;
  for (const json* pj : array_of(o, "parts", true))
    m.parts.push_back(read_part(*pj, o.at("parts") + "[" + std::to_string(i++) + "]", m, fs));
  if (m.parts.empty()) o.fail("needs at least one part");
  m.reverb = read_reverb(o, m.reverb);
  // 0 means no filter: render_music applies it only above 0.
  m.lowpass = o.num("lowpass", 0, 0, 0.49 * fs);
  return m;
}

// The name becomes a file name in the output directory, so path separators and dots are kept out.
bool valid_name(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

}  // namespace

// Gives the MIDI number and accepts several accidentals, as in "C##4".
int parse_note(std::string_view text) {
  auto bad = [&]() -> RecipeError {
    return RecipeError("\"" + std::string(text) + "\" is not a note such as C4 or F#5");
  };
  if (text.size() < 2) throw bad();
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = text[0];
  if (letter < 'A' || letter > 'G') throw bad();
  int pc = kSteps[letter - 'A'];
  size_t i = 1;
  while (i < text.size() && (text[i] == '#' || text[i] == 'b')) pc += text[i++] == '#' ? 1 : -1;
  if (i >= text.size()) throw bad();
  int octave = 0;
  auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), octave);
  if (ec != std::errc() || p != text.data() + text.size() || octave < 0 || octave > 9) throw bad();
  // C4 is 12 * 5 + 0 = 60 and F#5 is 12 * 6 + 6 = 78. pc is not folded into 0 to 11, so the octave
  // belongs to the letter: Cb4 is 59, one below C4. The highest note is G9 at 127; A9 would be 129
  // and is refused.
  int midi = 12 * (octave + 1) + pc;
  if (midi < 0 || midi > 127) throw bad();
  return midi;
}

Chord parse_chord(std::string_view symbol) {
  auto bad = [&](const std::string& why) -> RecipeError {
    return RecipeError("chord \"" + std::string(symbol) + "\": " + why);
  };
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};
  // Moves `i` past what it has read, so the caller can go on from there. It takes one accidental
  // at most and folds the result into 0 to 11: Cb gives 11 and B# gives 0.
  auto pitch_class = [&](std::string_view s, size_t& i) {
    if (i >= s.size() || s[i] < 'A' || s[i] > 'G') throw bad("needs a root letter A to G");
    int pc = kSteps[s[i++] - 'A'];
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
    return (pc + 12) % 12;
  };
  Chord c;
  c.symbol = std::string(symbol);
  size_t i = 0;
  c.root = pitch_class(symbol, i);
  std::string_view rest = symbol.substr(i);
  std::string_view quality = rest;
  c.bass = c.root;
  // For "F#m7/E" the root is 6 and the rest "m7/E"; the slash splits that into the quality "m7"
  // and the bass 4. Without a slash the bass stays the root.
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    quality = rest.substr(0, slash);
    std::string_view b = rest.substr(slash + 1);
    size_t j = 0;
    c.bass = pitch_class(b, j);
    if (j != b.size()) throw bad("bad slash note");
  }
  // Semitones above the root, with a ninth as 14. The order inside a list matters: bass_note takes
  // entries 1, 2 and 3 for the degrees 3, 5 and 7, and voicing may drop the first entry as the
  // root. The name is compared as a whole, so the order of the rows is free.
  static const std::vector<std::pair<std::string_view, std::vector<int>>> kQualities = {{"", {0, 4, 7}},
                                                                                        {"m", {0, 3, 7}},
                                                                                        {"7", {0, 4, 7, 10}},
                                                                                        {"maj7", {0, 4, 7, 11}},
                                                                                        {"m7", {0, 3, 7, 10}},
                                                                                        {"6", {0, 4, 7, 9}},
                                                                                        {"m6", {0, 3, 7, 9}},
                                                                                        {"sus4", {0, 5, 7}},
                                                                                        {"sus2", {0, 2, 7}},
                                                                                        {"7sus4", {0, 5, 7, 10}},
                                                                                        {"add9", {0, 4, 7, 14}},
                                                                                        {"9", {0, 4, 7, 10, 14}},
                                                                                        {"maj9", {0, 4, 7, 11, 14}},
                                                                                        {"m9", {0, 3, 7, 10, 14}},
                                                                                        {"dim", {0, 3, 6}},
                                                                                        {"m7b5", {0, 3, 6, 10}},
                                                                                        {"dim7", {0, 3, 6, 9}},
                                                                                        {"aug", {0, 4, 8}},
                                                                                        {"mmaj7", {0, 3, 7, 11}}};
  for (auto& [q, iv] : kQualities)
    if (quality == q) {
      c.intervals = iv;
      return c;
    }
  throw bad("unknown quality \"" + std::string(quality) + "\"");
}

// Each token starts where the one before it ended. In "C4/2 r/1 E4+G4/1 |" the events start at
// beats 0, 2 and 3, and the bar line is checked at beat 4.
std::vector<NoteEvent> parse_notes(std::string_view text, const std::string& where, double bar_beats) {
  std::vector<NoteEvent> out;
  double beat = 0;
  int bar_lines = 0;
  for (std::string_view tok : split_ws(text)) {
    if (tok == "|") {
      ++bar_lines;
      // The n-th line must stand at n bars, so a line before the first note fails in a bar-checked
      // text. A bar length of 0 or less switches the check off.
      if (bar_beats > 0 && std::abs(beat - bar_lines * bar_beats) > 1e-6)
        throw RecipeError(where + ": bar line " + std::to_string(bar_lines) + " falls at beat " + fmt_num(beat) +
                          ", not at the end of bar " + std::to_string(bar_lines));
      continue;
    }
    NoteEvent e;
    std::string_view s = tok;
    if (auto p = s.find('@'); p != std::string_view::npos) {
      e.velocity = parse_number(s.substr(p + 1), where, tok);
      s = s.substr(0, p);
    }
    if (auto p = s.find('/'); p != std::string_view::npos) {
      e.beats = parse_number(s.substr(p + 1), where, tok);
      s = s.substr(0, p);
    }
    if (e.beats <= 0 || e.velocity <= 0 || e.velocity > 2)
      throw RecipeError(where + ": \"" + std::string(tok) + "\" needs beats above 0 and a velocity in (0, 2]");
    // A rest keeps an empty list of notes but is still stored, since its length moves the
    // following notes.
    if (s != "r") {
      size_t start = 0;
      // The "<=" gives an empty last piece its turn, so "C4+" and a token without a note, such as
      // "/2", reach parse_note and are refused.
      while (start <= s.size()) {
        size_t plus = s.find('+', start);
        std::string_view n = s.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        try {
          e.midi.push_back(parse_note(n));
        } catch (const RecipeError& err) {
          throw RecipeError(where + ": \"" + std::string(tok) + "\": " + err.what());
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
      }
    }
    e.beat = beat;
    beat += e.beats;
    out.push_back(e);
  }
  if (out.empty()) throw RecipeError(where + ": no notes");
  return out;
}

double Sweep::at(double t, double dur) const {
  if (to < 0) return from;
  double len = time > 0 ? time : dur;
  // Before the sweep the start value holds, after it the end value. The small minimum prevents a
  // division by zero.
  double x = std::clamp(t / std::max(len, 1e-9), 0.0, 1.0);
  // Halfway from 400 to 100 Hz the exponential curve is at 200, the linear one at 250.
  return exponential ? from * std::pow(to / from, x) : from + (to - from) * x;
}

const Chord& MusicRecipe::chord_at(double beat) const {
  double total = beats();
  // Wraps the beat into the loop. fmod keeps the sign, so the length is added and the remainder
  // taken again: in a loop of 32 beats -1 becomes 31 and 33 becomes 1.
  beat = std::fmod(std::fmod(beat, total) + total, total);
  for (const ChordSpan& c : chords)
    if (beat >= c.beat - 1e-9 && beat < c.beat + c.beats - 1e-9) return c.chord;
  // Reached within 1e-9 of the loop end, because both limits of each span are moved down by that
  // much to absorb rounding. read_music guarantees that there is a last chord.
  return chords.back().chord;
}

// Gives the next span's chord even if it is the same one, and the first after the last because the
// piece loops. bass_note uses it for the approach tones "ap" and "ab".
const Chord& MusicRecipe::chord_after(double beat) const {
  double total = beats();
  beat = std::fmod(std::fmod(beat, total) + total, total);
  for (size_t i = 0; i < chords.size(); ++i)
    if (beat >= chords[i].beat - 1e-9 && beat < chords[i].beat + chords[i].beats - 1e-9)
      return chords[(i + 1) % chords.size()].chord;
  // A beat just short of the loop end matches no span; it counts as the last one, whose successor
  // is the first.
  return chords.front().chord;
}

// The pointer leads into `clips` and holds only as long as that list is not changed; nullptr means
// no such clip.
const Clip* Recipes::find(std::string_view name) const {
  for (const Clip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

// `source` appears only in messages. Values are copied out of the JSON document, which ends with
// this call.
Recipes parse_recipes(const std::string& text, const std::string& source) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw RecipeError(source + ": not valid JSON (" + e.what() + ")");
  }
  try {
    Obj top(root, "top level");
    Recipes r;
    // Read before the clips, because their frequency limits are fractions of it.
    r.sample_rate = top.integer("sample_rate", 32000, 8000, 96000);
    if (top.has("targets")) {
      Obj t(top.raw("targets"), "targets");
      r.se_loudness_db = t.num("se_loudness_db", r.se_loudness_db, -40, -6);
      r.bgm_loudness_db = t.num("bgm_loudness_db", r.bgm_loudness_db, -40, -6);
      r.peak_ceiling_db = t.num("peak_ceiling_db", r.peak_ceiling_db, -12, -0.5);
      t.finish();
    }
    const double fs = r.sample_rate;
    size_t i = 0;
    std::set<std::string> seen;
    for (const json* cj : array_of(top, "clips", true)) {
      std::string where = "clips[" + std::to_string(i++) + "]";
      // Names the clip in messages as soon as it has a usable name, otherwise by its index.
      // contains() comes first because operator[] on a constant object needs the key to exist.
      if (cj->is_object() && cj->contains("name") && (*cj)["name"].is_string())
        where = "clip \"" + (*cj)["name"].get<std::string>() + "\"";
      Obj o(*cj, where);
      Clip c;
      c.name = o.str_req("name");
      if (!valid_name(c.name)) o.fail("a clip name is lower-case letters, digits and \"_\"");
      // Names are unique across both banks, since find() and the command line select by name
      // alone.
      if (!seen.insert(c.name).second) o.fail("a second clip of this name");
      c.bank = o.str_req("bank");
      c.about = o.str_req("about");
      if (c.about.empty()) o.fail("\"about\" says in a line what the clip sounds like");
      // Derived from the name and not the position, so clips can be reordered without changing
      // their sound. A "seed" other than 0 gives another variation.
      c.seed = hash_name(c.name) ^ static_cast<uint64_t>(o.integer("seed", 0, 0, 1 << 30));
      if (c.bank == "se") {
        c.recipe = read_effect(o, fs, c.seed);
      } else if (c.bank == "bgm") {
        c.recipe = read_music(o, fs);
      } else {
        throw RecipeError(o.at("bank") + ": \"" + c.bank + "\" is not \"se\" or \"bgm\"");
      }
      // The readers above used the same Obj, so this covers the general keys and those of the bank
      // together.
      o.finish();
      r.clips.push_back(std::move(c));
    }
    if (r.clips.empty()) top.fail("no clips");
    top.finish();
    return r;
  } catch (const RecipeError& e) {
    // Errors from below know only the path inside the document; the source is put in front here.
    throw RecipeError(source + ": " + e.what());
  }
}

// A file that cannot be opened is a RecipeError too, so main ends with code 2 as for a faulty
// recipe.
Recipes load_recipes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw RecipeError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_recipes(ss.str(), file.string());
}

}  // namespace soundgen
