/*
 * Makes SoundManager known to the engine's registry of script types.
 */
#include "game/sound/register.hpp"

#include "game/sound/sound_manager.hpp"

namespace game {

void register_sound_types() {
  auto& r = engine::Registry::instance();
  r.add<SoundManager>();
}

}  // namespace game
