/*
 * Runs the cutting of lilies at the shrine. For plants built on yuri_common the stage number
 * decides between a cut and a line of talk; yuri_w has no stage test. Both cut in the same order:
 * report the focused item as used, hand over the lily, then run InitTask again to redraw from the
 * item states.
 */
#include "game/objects/area_g.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

bool yuri_common::blooming() { return objects::stage_no(gameController) >= 10; }

// Does the work itself and returns false either way: stage 9 talks, stage 10 cuts.
bool yuri_common::ShouldExec(const std::string&) {
  if (blooming()) Select();
  else NotSelect();
  return false;
}

void yuri_common::Select() {
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutConsume(itemController->ItemFocusObj);
  get_item(YuriItemKey(), true);
  InitTask("");
}

void yuri_common::NotSelect() { objects::talk(gameController, blooming() ? "STAGE10_花栄" : "STAGE10_花枯"); }

// The plant goes once its own lily is held or used. Stage 9 takes Sprites[1] and stage 10
// Sprites[0]; a list too short for the index leaves the picture as it was.
void yuri_common::InitTask(const std::string&) {
  if (objects::held_or_used(queryManager, YuriItemKey())) obj().set_active(false);
  engine::Object* picture = obj().find_child("obj");
  auto* img = picture ? picture->get_component<engine::Image>() : nullptr;
  const size_t i = blooming() ? 0 : 1;
  if (img && i < Sprites.size()) img->src = Sprites[i];
}

void yuri_common::bind(engine::Binder<yuri_common>& b) { b.field<&yuri_common::Sprites>("Sprites"); }

bool yuri_w::ShouldExec(const std::string&) {
  Select();
  return false;
}

void yuri_w::Select() {
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutConsume(itemController->ItemFocusObj);
  get_item("item_yuri", true);
  InitTask("");
}

void yuri_w::NotSelect() {
  objects::talk(gameController, objects::held_or_used(queryManager, "item_yuri") ? "STAGE9_白百合の花ハサミ使用後" : "STAGE9_白百合の花");
}

// The plant object itself stays active; having the lily shows yuri_hide, looked up under the
// area's screen and not under this object.
void yuri_w::InitTask(const std::string&) {
  engine::Object* screen = ReferenceScreen(WinType::G);
  objects::shown(screen ? screen->find_child("yuri_hide") : nullptr, objects::held_or_used(queryManager, "item_yuri"));
}

void register_area_g(engine::Registry& r) {
  r.add<g_offering>();
  r.add<g_roof>();
  r.add<g_torii>();
  r.add<g_container_inputbox>();
  r.add<g_woodbox_inputbox>();
  r.add<w_g_container_inputbox>();
  r.add<w_g_woodbox_inputbox>();
  r.add<yuri_common>();
  r.add<yuri_p>();
  r.add<yuri_y>();
  r.add<yuri_w>();
}

}  // namespace game
