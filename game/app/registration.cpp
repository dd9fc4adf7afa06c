/*
 * Registers the engine's types, then the game's script types folder by folder through each
 * folder's own function; DemoController is added here directly. A new folder of scripts needs its
 * own call in register_all_types.
 */
#include "game/app/registration.hpp"

#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/register.hpp"
#include "game/app/demo.hpp"
#include "game/data/register.hpp"
#include "game/objects/register.hpp"
#include "game/scenes/register.hpp"
#include "game/sound/register.hpp"
#include "game/stage/register.hpp"
#include "game/stages/register.hpp"
#include "game/story/register.hpp"
#include "game/util/register.hpp"

namespace game {

void register_all_types() {
  engine::register_engine_types();
  engine::Registry::instance().add<DemoController>();  // app/'s own script
  register_data_types();
  register_sound_types();
  register_util_types();
  register_scenes_types();
  register_stage_types();
  register_objects_types();
  register_stages_types();
  register_story_types();
  register_ads_types();
}

}  // namespace game
