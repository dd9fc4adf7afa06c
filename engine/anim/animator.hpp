#pragma once
// Plays animation clips (content/anim/<name>.json) by name on a scene object: every frame the
// clip's samples are applied to the object and its children (position, scale, rotation, alpha
// of a canvas group or else the graphic's colour, colour, active) and the clip's events are
// called by name on the object's scripts. Main thread only.
#include "engine/anim/clip.hpp"
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

#include <string>

namespace engine {

class Animator : public Component {
 public:
  MZ_SCRIPT(Animator, engine::Component);
  std::string autoplay;      // a clip to play when the object starts
  float speed = 1;
  bool realtime = false;     // run on real time instead of game time

  // Plays a clip from its start; false (logged) when there is no such clip.
  bool play(std::string name);
  void stop();
  bool is_playing() const { return clip_ != nullptr; }
  bool is_playing(std::string_view name) const { return clip_ && clip_->name() == name; }
  const std::string& current() const { return current_; }
  // Shows the clip at a time without playing it (the first frame of a state, tests).
  void sample(std::string name, float time);

  Event<const std::string&> finished;  // a clip that does not loop reached its end

  void start() override;
  void update() override;
  static void bind(Binder<Animator>& b);

 private:
  void apply(const AnimationClip& clip, float t);
  const AnimationClip* clip_ = nullptr;
  std::string current_;
  float time_ = 0;
  std::vector<ClipSample> samples_;
};

}  // namespace engine
