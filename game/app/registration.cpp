#include "game/app/registration.hpp"

#include "engine/ui/widgets.hpp"
#include "game/ads/register.hpp"
#include "game/app/demo.hpp"
#include "game/data/boot.hpp"
#include "game/objects/register.hpp"
#include "game/objects/register_puzzles.hpp"
#include "game/scenes/register.hpp"
#include "game/scenes/register_title.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/register.hpp"
#include "game/stages/register.hpp"
#include "game/story/register.hpp"
#include "game/util/register.hpp"

namespace game {

void register_all_types() {
  engine::register_engine_types();
  register_demo_types();
  register_data_types();
  register_sound_types();
  register_util_types();
  register_scenes_types();
  register_title_types();
  register_stage_types();
  register_objects_types();
  register_puzzle_types();
  register_stages_types();
  register_story_types();
  register_ads_types();
}

}  // namespace game
