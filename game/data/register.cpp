/*
 * Adds the two start-up controller types to the engine's shared type registry.
 */
#include "game/data/register.hpp"

#include "game/data/boot.hpp"

namespace game {

void register_data_types() {
  auto& r = engine::Registry::instance();
  r.add<MainController>();
  r.add<BootController>();
}

}  // namespace game
