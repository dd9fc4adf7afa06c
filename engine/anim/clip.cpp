/*
 * Turns JSON clip files into checked AnimationClip values and answers what a clip shows, and which
 * events it passes, at a given play time. ClipLibrary::find loads a file once, AnimationClip::load
 * reads it and parse checks it; the helpers throw a Fault at the first mistake, which parse turns
 * into one logged message. Sampling does no checks of its own: it relies on parse having ensured a
 * positive length, at least one key per track, strictly increasing key times and values of the
 * type that the property takes.
 */
#include "engine/anim/clip.hpp"
#include "engine/platform/bundle.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "engine/core/log.hpp"

namespace engine {

namespace {

using nlohmann::json;

struct PropertyName {
  AnimProperty property;
  std::string_view name;
};
// Read in both directions, by property_name and find_property, and listed in the error for an
// unknown property. A new property needs a row here, or clip files cannot name it.
constexpr PropertyName kProperties[] = {
    {AnimProperty::X, "x"},
    {AnimProperty::Y, "y"},
    {AnimProperty::Position, "position"},
    {AnimProperty::Scale, "scale"},
    {AnimProperty::ScaleX, "scale_x"},
    {AnimProperty::ScaleY, "scale_y"},
    {AnimProperty::Rotation, "rotation"},
    {AnimProperty::Alpha, "alpha"},
    {AnimProperty::Color, "color"},
    {AnimProperty::Active, "active"},
};

// A fault in a clip file: where (a JSON pointer) and what.
struct Fault {
  std::string where;
  std::string what;
};

// Fault is not a std::exception, so only parse's own handler for it catches it; call the checking
// helpers from inside that try block.
[[noreturn]] void fail(std::string where, std::string what) { throw Fault{std::move(where), std::move(what)}; }

// Escapes a key for a JSON pointer, where '/' separates the parts: "a/b~c" becomes "a~1b~0c".
std::string pointer_token(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// Extends a pointer by one step, so at("/tracks", 2) gives "/tracks/2".
std::string at(const std::string& ptr, std::string_view key) { return ptr + "/" + pointer_token(key); }
std::string at(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }

const char* kind_of(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

// Refuses members outside the allowed list, so a misspelt optional one such as "lop" is reported
// instead of silently ignored. A "comment" member may stand in any object and hold any value.
void expect_object(const json& j, const std::string& ptr, std::initializer_list<std::string_view> allowed) {
  if (!j.is_object()) fail(ptr.empty() ? "/" : ptr, std::string("expected an object, found ") + kind_of(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "comment") continue;
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    std::string names;
    for (auto a : allowed) names += (names.empty() ? "" : ", ") + std::string(a);
    fail(at(ptr, key), "unknown member \"" + key + "\" (expected " + names + ")");
  }
}

// The result refers into obj and is valid only as long as that document is.
const json& member(const json& obj, const std::string& ptr, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) fail(ptr.empty() ? "/" : ptr, "missing \"" + std::string(key) + "\"");
  return *it;
}

float number(const json& j, const std::string& ptr) {
  if (!j.is_number()) fail(ptr, std::string("expected a number, found ") + kind_of(j));
  const double v = j.get<double>();
  // The limit lies well inside float's range (about 3.4e38), so the narrowing below cannot
  // overflow and the difference of two keys stays finite.
  if (!std::isfinite(v) || std::fabs(v) > 1e30) fail(ptr, "number out of range");
  return float(v);
}

std::string text(const json& j, const std::string& ptr) {
  if (!j.is_string()) fail(ptr, std::string("expected a string, found ") + kind_of(j));
  return j.get<std::string>();
}

// Stream formatting keeps messages short: 0.5 prints as "0.5", where std::to_string would give
// "0.500000".
std::string short_number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Both ends are allowed. A time equal to the length is legal, and events_between has special
// handling for an event placed there.
float time_in_clip(const json& j, const std::string& ptr, float length) {
  const float t = number(j, ptr);
  if (t < 0.f || t > length)
    fail(ptr, "time " + short_number(t) + " is outside the clip (0 to " + short_number(length) + ")");
  return t;
}

// An empty path means the animated object itself. "/Panel", "Panel/" and "Panel//Icon" are
// refused, since each has a part with no name.
void check_path(const std::string& path, const std::string& ptr) {
  if (path.empty()) return;
  if (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
    fail(ptr, "child path \"" + path + "\" has an empty part (write \"Panel/Icon\", or \"\" for the object itself)");
}

// The property alone decides which type comes back: bool for Active, Vec2 for Position, Color for
// Color and float for the rest. All keys of a track therefore hold the same type, which
// track_value depends on when it blends two of them.
AnimValue read_value(const json& j, const std::string& ptr, AnimProperty prop) {
  switch (prop) {
    case AnimProperty::Active:
      if (!j.is_boolean()) fail(ptr, std::string("active takes true or false, found ") + kind_of(j));
      return j.get<bool>();
    case AnimProperty::Position:
      if (!j.is_array() || j.size() != 2) fail(ptr, "position takes [x, y]");
      return Vec2{number(j[0], at(ptr, 0)), number(j[1], at(ptr, 1))};
    case AnimProperty::Color: {
      if (j.is_string()) {
        auto c = Color::parse_hex(j.get<std::string>());
        if (!c) fail(ptr, "colour \"" + j.get<std::string>() + "\" is not #rrggbb or #rrggbbaa");
        return *c;
      }
      if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        fail(ptr, "color takes \"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a]");
      // Alpha starts at 1, so the three-number form [r, g, b] gives an opaque colour.
      float v[4] = {1, 1, 1, 1};
      for (size_t i = 0; i < j.size(); ++i) {
        v[i] = number(j[i], at(ptr, i));
        if (v[i] < 0.f || v[i] > 1.f) fail(at(ptr, i), "colour components lie in 0..1");
      }
      return Color{v[0], v[1], v[2], v[3]};
    }
    default:
      return number(j, ptr);
  }
}

// Reads one track and checks it completely. The clip's length must be known by now, because every
// key time is tested against it.
ClipTrack read_track(const json& j, const std::string& ptr, float length) {
  expect_object(j, ptr, {"path", "property", "keys"});
  ClipTrack track;
  if (auto it = j.find("path"); it != j.end()) {
    track.path = text(*it, at(ptr, "path"));
    check_path(track.path, at(ptr, "path"));
  }
  const std::string name = text(member(j, ptr, "property"), at(ptr, "property"));
  auto prop = find_property(name);
  if (!prop) {
    std::string names;
    for (const auto& p : kProperties) names += (names.empty() ? "" : ", ") + std::string(p.name);
    fail(at(ptr, "property"), "unknown property \"" + name + "\" (expected " + names + ")");
  }
  track.property = *prop;

  const std::string keys_ptr = at(ptr, "keys");
  const json& keys = member(j, ptr, "keys");
  if (!keys.is_array()) fail(keys_ptr, std::string("expected an array of keys, found ") + kind_of(keys));
  if (keys.empty()) fail(keys_ptr, "a track needs at least one key");
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string kp = at(keys_ptr, i);
    expect_object(keys[i], kp, {"time", "value", "ease"});
    ClipKey key;
    key.time = time_in_clip(member(keys[i], kp, "time"), at(kp, "time"), length);
    // Equal times are refused as well: track_value searches the keys by time and divides by the
    // gap between neighbours, which must not be 0.
    if (!track.keys.empty() && key.time <= track.keys.back().time)
      fail(at(kp, "time"), "key times must increase (" + short_number(key.time) + " does not come after " +
                               short_number(track.keys.back().time) + ")");
    key.value = read_value(member(keys[i], kp, "value"), at(kp, "value"), track.property);
    if (auto e = keys[i].find("ease"); e != keys[i].end()) {
      const std::string ease = text(*e, at(kp, "ease"));
      // Step is not one of the tween easings, so it is tested first and kept as a flag: the key's
      // value holds until the next key.
      if (ease == "Step" || ease == "step") {
        key.step = true;
      } else if (auto found = find_ease(ease)) {
        key.ease = *found;
      } else {
        fail(at(kp, "ease"), "unknown easing \"" + ease + "\" (a tween easing such as OutQuad, or Step)");
      }
    }
    // A boolean has no values in between, so its keys always hold. An "ease" given on one is still
    // checked for a valid name but changes nothing.
    if (track.property == AnimProperty::Active) key.step = true;
    track.keys.push_back(std::move(key));
  }
  return track;
}

std::string describe(const Fault& f, std::string_view source) {
  return std::string(source) + ": " + f.where + ": " + f.what;
}

// Blends from a to b; e is not clamped here, so a fraction outside 0 to 1 goes past the end
// values.
template <class A>
A lerp(const A& a, const A& b, float e);
template <>
float lerp(const float& a, const float& b, float e) {
  return a + (b - a) * e;
}
template <>
Vec2 lerp(const Vec2& a, const Vec2& b, float e) {
  return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e};
}
template <>
Color lerp(const Color& a, const Color& b, float e) {
  return {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
}
// Needed because std::visit compiles the blend for each type a value can hold. It is not reached
// in play, as Active keys are steps and return earlier.
template <>
bool lerp(const bool& a, const bool&, float) {
  return a;
}

// The value at a time already local to the clip. Before the first key the first value holds, and
// after the last key the last one does.
AnimValue track_value(const ClipTrack& track, float t) {
  const auto& keys = track.keys;
  // Finds the first key later than t, so a time exactly on a key starts from that key.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const ClipKey& k) { return v < k.time; });
  if (next == keys.begin()) return keys.front().value;
  if (next == keys.end()) return keys.back().value;
  const ClipKey& a = *(next - 1);
  const ClipKey& b = *next;
  if (a.step) return a.value;
  // The easing of the earlier key shapes the whole stretch up to the next. With keys at 0 s (10)
  // and 2 s (30), t = 0.5 gives the fraction 0.25; if the easing leaves that unchanged, the value
  // is 10 + 20 * 0.25 = 15.
  const float e = eased(a.ease, (t - a.time) / (b.time - a.time));
  return std::visit(
      [&](const auto& va) -> AnimValue {
        using V = std::decay_t<decltype(va)>;
        return lerp<V>(va, std::get<V>(b.value), e);
      },
      a.value);
}

// More wraps than this in one query means the caller skipped a long time; older passes are
// not reported.
constexpr double kMaxPassesPerQuery = 10000;

}  // namespace

std::string_view property_name(AnimProperty p) {
  for (const auto& n : kProperties)
    if (n.property == p) return n.name;
  return "x";
}

std::optional<AnimProperty> find_property(std::string_view name) {
  for (const auto& n : kProperties)
    if (n.name == name) return n.property;
  return std::nullopt;
}

// Source is not opened here: it prefixes the messages and supplies the clip's name. Checking stops
// at the first fault, which is logged and copied to error if given; on success error is left
// untouched.
std::optional<AnimationClip> AnimationClip::parse(std::string_view text_in, std::string_view source,
                                                  std::string* error) {
  auto report = [&](const std::string& message) -> std::optional<AnimationClip> {
    log::error("anim", "{}", message);
    if (error) *error = message;
    return std::nullopt;
  };

  json root;
  try {
    root = json::parse(text_in.begin(), text_in.end());
  } catch (const json::exception& e) {  // parse errors, and numbers out of range
    // nlohmann's text names the line and column; drop its "[json.exception...]" tag.
    std::string why = e.what();
    if (auto p = why.find("] "); p != std::string::npos) why.erase(0, p + 2);
    return report(std::string(source) + ": not valid JSON: " + why);
  }

  AnimationClip clip;
  // The file name without folder and extension, so "anim/open.json" makes a clip named "open".
  clip.name_ = std::filesystem::path(std::string(source)).stem().string();
  try {
    expect_object(root, "", {"length", "loop", "tracks", "events"});
    clip.length_ = number(member(root, "", "length"), "/length");
    // Tested after the narrowing to float, so a length like 1e-60, which becomes 0, is refused
    // too. Looping divides by the length.
    if (!(clip.length_ > 0.f)) fail("/length", "the length must be more than 0 seconds");
    if (auto it = root.find("loop"); it != root.end()) {
      if (!it->is_boolean()) fail("/loop", std::string("expected true or false, found ") + kind_of(*it));
      clip.loop_ = it->get<bool>();
    }

    // The member is required but may be an empty array, so a clip can consist of events alone.
    const json& tracks = member(root, "", "tracks");
    if (!tracks.is_array()) fail("/tracks", std::string("expected an array of tracks, found ") + kind_of(tracks));
    for (size_t i = 0; i < tracks.size(); ++i) {
      const std::string tp = at("/tracks", i);
      ClipTrack track = read_track(tracks[i], tp, clip.length_);
      // Two tracks for one path and property would write the same field. Overlaps between
      // different properties, such as "x" and "position", are not refused; the animator applies
      // tracks in file order, so the later one wins.
      for (size_t k = 0; k < clip.tracks_.size(); ++k)
        if (clip.tracks_[k].path == track.path && clip.tracks_[k].property == track.property)
          fail(tp, "track \"" + track.path + "\" " + std::string(property_name(track.property)) +
                       " repeats /tracks/" + std::to_string(k));
      clip.tracks_.push_back(std::move(track));
    }

    if (auto it = root.find("events"); it != root.end()) {
      if (!it->is_array()) fail("/events", std::string("expected an array of events, found ") + kind_of(*it));
      for (size_t i = 0; i < it->size(); ++i) {
        const std::string ep = at("/events", i);
        const json& ev = (*it)[i];
        expect_object(ev, ep, {"time", "method"});
        ClipEvent event;
        event.time = time_in_clip(member(ev, ep, "time"), at(ep, "time"), clip.length_);
        event.method = text(member(ev, ep, "method"), at(ep, "method"));
        if (event.method.empty()) fail(at(ep, "method"), "the method name is empty");
        clip.events_.push_back(std::move(event));
      }
      // Files may list events in any order; the stable sort keeps file order among events with the
      // same time, and they are called in that order.
      std::stable_sort(clip.events_.begin(), clip.events_.end(),
                       [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
  } catch (const Fault& f) {
    return report(describe(f, source));
  } catch (const json::exception& e) {
    // Not expected after the checks above; kept so that no file can crash the game.
    return report(std::string(source) + ": " + e.what());
  }
  return clip;
}

std::optional<AnimationClip> AnimationClip::load(const std::filesystem::path& file, std::string* error) {
  const std::string source = file.string();
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  // A directory can open as a stream without an error on some systems, so it is tested for
  // separately.
  if (!in || std::filesystem::is_directory(file, ec)) {
    const std::string message = source + ": cannot be read" +
                                (std::filesystem::exists(file, ec) ? "" : " (no such file)");
    log::error("anim", "{}", message);
    if (error) *error = message;
    return std::nullopt;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  return parse(buf.str(), source, error);
}

// Maps time since the start to a time inside the clip. With length 2, a play time of 5 becomes 1
// when looping and 2 when not; a looping clip at exactly 2 is back at 0.
float AnimationClip::local_time(float play_time) const {
  if (!(play_time > 0.f)) return 0.f;  // NaN too
  if (loop_) return std::fmod(play_time, length_);
  return std::min(play_time, length_);
}

// Replaces the contents of out with one sample per track, in track order, so a caller can reuse
// the same vector every frame.
void AnimationClip::sample(float play_time, std::vector<ClipSample>& out) const {
  out.clear();
  const float t = local_time(play_time);
  for (const ClipTrack& track : tracks_) out.push_back({track.path, track.property, track_value(track, t)});
}

std::vector<ClipSample> AnimationClip::sample(float play_time) const {
  std::vector<ClipSample> out;
  out.reserve(tracks_.size());
  sample(play_time, out);
  return out;
}

// Events from t0 up to but not including t1, so calls that each start where the last ended report
// an event once. The results are copies and do not depend on the clip afterwards.
std::vector<ClipEvent> AnimationClip::events_between(float t0_in, float t1_in) const {
  std::vector<ClipEvent> out;
  if (events_.empty() || !std::isfinite(t0_in) || !std::isfinite(t1_in)) return out;
  double t0 = std::max(0.0, double(t0_in));
  const double t1 = t1_in, length = length_;
  if (!loop_) {
    // A clip that does not loop has nothing left here: the query that reached its end already
    // reported the last events.
    if (t0 >= length) return out;
    for (const ClipEvent& e : events_)
      if (e.time >= t0 && (e.time < t1 || t1 >= length)) out.push_back(e);
    // Once t1 reaches the end, an event exactly at the length counts too, since the animator makes
    // no later query for a finished clip. With length 1, the range 0.9 to 1.0 includes an event at
    // 1.0.
    return out;
  }
  // Time that stands still or runs backwards passes no events in a looping clip.
  if (!(t1 > t0)) return out;
  // Bounds the loop below. With length 1, a jump from 0 to 15000 is cut to the range from 5000 on.
  if ((t1 - t0) / length > kMaxPassesPerQuery) t0 = t1 - kMaxPassesPerQuery * length;
  std::vector<std::pair<double, const ClipEvent*>> hits;
  // Start one pass early: an event at the very end of a pass happens at the start of the next.
  // There is no pass before the first.
  for (double base = std::max(0.0, std::floor(t0 / length) - 1) * length; base < t1; base += length)
    for (const ClipEvent& e : events_) {
      // With length 2 and the range 3.5 to 4.5, the passes start at 0, 2 and 4; an event at 2
      // falls at 2, 4 and 6, and only the one at 4 counts.
      const double when = base + e.time;
      if (when >= t0 && when < t1) hits.emplace_back(when, &e);
    }
  // At equal moments the earlier pass stays first, so an event at the end of one pass comes before
  // one at the start of the next.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& h : hits) out.push_back(*h.second);
  return out;
}

ClipLibrary::ClipLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path ClipLibrary::default_folder() { return content_folder() / "anim"; }

ClipLibrary& ClipLibrary::instance() {
  static ClipLibrary library;
  // The process-wide library follows the content folder (tests switch it).
  if (auto want = default_folder(); library.folder_ != want) {
    // Cached clips are keyed by name alone, so those of the old folder must go, or the same name
    // would still give the old clip.
    library.folder_ = std::move(want);
    library.clear();
  }
  return library;
}

// Gives a clip from the cache, loading it on first use, or null. A failed load is remembered as an
// empty entry, so asking again each frame neither reads the disk nor logs again.
const AnimationClip* ClipLibrary::find(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second ? &*it->second : nullptr;
  // Names must be plain file names, which keeps lookups such as "../x" inside the folder. The
  // empty test comes first because front() needs a character. Refused names are not cached, so
  // each request logs.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.front() == '.') {
    log::error("anim", "animation clip name \"{}\" is not a clip name (a file name under {})", name,
               folder_.string());
    return nullptr;
  }
  const auto file = folder_ / (std::string(name) + ".json");
  std::optional<AnimationClip> clip;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    clip = AnimationClip::load(file);
  } else {
    log::error("anim", "animation clip \"{}\" not found: {}", name, file.string());
  }
  // Stored even when clip is empty; that entry is what marks the name as already tried.
  auto [it, inserted] = clips_.emplace(std::string(name), std::move(clip));
  return it->second ? &*it->second : nullptr;
}

}  // namespace engine
