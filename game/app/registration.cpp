#include "game/app/registration.hpp"

#include "engine/ui/widgets.hpp"
#include "game/app/demo.hpp"

namespace game {

void register_all_types() {
  engine::register_engine_types();
  register_demo_types();
}

}  // namespace game
