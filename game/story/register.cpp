/*
 * Adds the dialogue and hint component types to the engine's registry, in one call made through
 * register_story_types.
 */
#include "game/story/register.hpp"

#include "engine/core/registry.hpp"
#include "game/story/hint_controller.hpp"
#include "game/story/serif_controller.hpp"

namespace game {

void register_story_types() {
  auto& r = engine::Registry::instance();
  r.add<SerifController>();
  r.add<Serif>();
  r.add<HintController>();
  r.add<HintTab>();
}

}  // namespace game
