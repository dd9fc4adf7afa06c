#include "game/objects/tap_answer.hpp"

#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"

namespace game {

void TapAnswer::start() {
  // The pointer-down trigger, shared with the area's dispatch when the object has a row (a
  // trigger takes the tap before any button would).
  auto* t = obj().get_component<engine::PointerTrigger>();
  if (!t) t = obj().add_component<engine::PointerTrigger>();
  t->on_pointer_down.once({this, "Answer"}, [this](engine::Vec2) { Answer(); });
}

void TapAnswer::Answer() {
  if (!line.empty() && engine::alive(gameController)) {
    objects::talk(gameController, line);
    return;
  }
  if (!se.empty()) objects::se(se);
  if (shake) objects::wiggle(&obj());
}

void register_tap_answer(engine::Registry& r) { r.add<TapAnswer>(); }

void TapAnswer::bind(engine::Binder<TapAnswer>& b) {
  b.inject<&TapAnswer::gameController>("gameController")
      .field<&TapAnswer::line>("line")
      .field<&TapAnswer::se>("se")
      .field<&TapAnswer::shake>("shake")
      .method<&TapAnswer::Answer>("Answer");
}

}  // namespace game
