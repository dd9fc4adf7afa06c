#include "game/app/registration.hpp"

#include "engine/ui/widgets.hpp"
#include "game/app/demo.hpp"
#include "game/sound/sound_manager.hpp"

namespace game {

void register_all_types() {
  engine::register_engine_types();
  register_demo_types();
  register_sound_types();
}

}  // namespace game
