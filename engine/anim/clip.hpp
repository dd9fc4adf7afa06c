#pragma once
// Animation clips: keyframed values for a scene object and its children, with events (method
// names to call at given times), played by name. A clip only computes values; whoever plays it
// (the engine's animator) applies the samples to objects and calls the events.
//
// File format: content/anim/<clip name>.json, one JSON object:
//
//   {
//     "length": 0.4,                 required, seconds, > 0
//     "loop": false,                 optional, default false
//     "tracks": [                    required, may be empty
//       {
//         "path": "Panel/Icon",      optional, child path relative to the animated object;
//                                    "" (the default) is the object itself
//         "property": "alpha",       required: x, y, position, scale, scale_x, scale_y,
//                                    rotation (degrees), alpha, color, active
//         "keys": [                  required, at least one, times strictly increasing
//           { "time": 0, "value": 0, "ease": "OutQuad" },
//           { "time": 0.4, "value": 1 }
//         ]
//       }
//     ],
//     "events": [                    optional
//       { "time": 0.4, "method": "OnPopEnd" }
//     ]
//   }
//
// Key values by property: a number for x, y, scale, scale_x, scale_y, rotation and alpha;
// [x, y] for position; "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] in 0..1 for color;
// true/false for active. "ease" is the easing from this key to the next (a tween easing name,
// default "Linear"), or "Step" to hold this key's value until the next key; active always
// steps. Key and event times lie within 0..length. A track holds its first key's value before
// it and its last key's value after it. Members other than these (and "comment") are errors,
// so that a misspelt name is reported rather than ignored.
//
// Loading never throws: a bad file gives an error naming the file and the place (a JSON
// pointer such as /tracks/1/keys/0/value), also written to the "anim" log.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/anim/tween.hpp"
#include "engine/core/math.hpp"

namespace engine {

enum class AnimProperty { X, Y, Position, Scale, ScaleX, ScaleY, Rotation, Alpha, Color, Active };

std::string_view property_name(AnimProperty p);
std::optional<AnimProperty> find_property(std::string_view name);

// float for the scalar properties, Vec2 for position, Color for color, bool for active.
using AnimValue = std::variant<float, Vec2, Color, bool>;

struct ClipKey {
  float time = 0;
  AnimValue value;
  Ease ease = Ease::Linear;  // towards the next key
  bool step = false;         // hold this value until the next key
};

struct ClipTrack {
  std::string path;
  AnimProperty property = AnimProperty::X;
  std::vector<ClipKey> keys;  // at least one, times increasing
};

struct ClipEvent {
  float time = 0;
  std::string method;
};

// One track's value at a time. `path` refers into the clip, valid while the clip lives.
struct ClipSample {
  std::string_view path;
  AnimProperty property;
  AnimValue value;
};

class AnimationClip {
 public:
  // Reads a clip file; the clip is named after the file's stem. nullopt on any fault, with
  // the message in *error when given.
  static std::optional<AnimationClip> load(const std::filesystem::path& file, std::string* error = nullptr);
  // The same from text; `source` names it in messages (a file name, or a test's label).
  static std::optional<AnimationClip> parse(std::string_view text, std::string_view source,
                                            std::string* error = nullptr);

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  bool loop() const { return loop_; }
  const std::vector<ClipTrack>& tracks() const { return tracks_; }
  const std::vector<ClipEvent>& events() const { return events_; }

  // Position in the clip after `play_time` seconds of playing: wrapped when looping, else
  // clamped to 0..length.
  float local_time(float play_time) const;
  // A clip that does not loop has finished once its length has been played.
  bool finished(float play_time) const { return !loop_ && play_time >= length_; }

  // Every track's value after `play_time` seconds of playing, in track order.
  std::vector<ClipSample> sample(float play_time) const;
  void sample(float play_time, std::vector<ClipSample>& out) const;

  // The events reached while play time went from t0 to t1 (t0 ≤ t1, play times since the
  // clip started): those at times in [t0, t1), in the order they occur, each as often as it
  // was passed on a looping clip. A clip that does not loop also yields its events at its
  // very end once t1 reaches the length. Calling this with consecutive frame intervals
  // reports every event exactly once per pass.
  std::vector<ClipEvent> events_between(float t0, float t1) const;

 private:
  std::string name_;
  float length_ = 0;
  bool loop_ = false;
  std::vector<ClipTrack> tracks_;
  std::vector<ClipEvent> events_;  // sorted by time, equal times in file order
};

// Clips by name from a folder (content/anim by default), each file read once. A missing or bad
// clip is reported once and then answers null.
class ClipLibrary {
 public:
  explicit ClipLibrary(std::filesystem::path folder = default_folder());
  static std::filesystem::path default_folder();
  // The process-wide library over content/anim.
  static ClipLibrary& instance();

  const AnimationClip* find(std::string_view name);
  // Forgets loaded clips (after content was edited); pointers from find() become invalid.
  void clear() { clips_.clear(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::map<std::string, std::optional<AnimationClip>, std::less<>> clips_;
};

}  // namespace engine
