#pragma once
// TapAnswer: a scene object that looks as if it could be tapped but holds no puzzle (a chest of
// drawers, a cushion, the cloths in a cabinet, a figure out in the garden) still answers every
// tap: with its short line when it has one, else with a sound and a small shake, so that a tap
// is never met with nothing. Set in the scene: `line` (a conversation key, optional), `se` (a
// sound effect, default "pera"), `shake` (default true, for a tap without a line).
#include "engine/core/registry.hpp"

#include <string>

namespace engine {
class Registry;
}

namespace game {

class GameController;

class TapAnswer : public engine::Component {
 public:
  MZ_SCRIPT(TapAnswer, engine::Component);
  GameController* gameController = nullptr;
  std::string line;
  std::string se = "pera";
  bool shake = true;

  void Answer();
  void start() override;
  static void bind(engine::Binder<TapAnswer>& b);
};

void register_tap_answer(engine::Registry& r);

}  // namespace game
