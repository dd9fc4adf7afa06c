/*
 * Handles putting up the ice flag on the back way: Select writes the item's state, then shows the
 * flag and retires the place according to what that state reads, while NotSelect only talks.
 */
#include "game/objects/area_f.hpp"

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

void use_korired::Select() {
  setItemState("USED", "item_korired");
  engine::Object* screen = ReferenceScreen(WinType::F);
  engine::Object* flag = screen ? screen->find_child("hataobj2") : nullptr;
  // The state just written is read back: unless it says USED, the flag is hidden and this object
  // is left active.
  if (objects::state_of(queryManager, "item_korired") == "USED") {
    objects::talk(gameController, "STAGE8_氷旗使用");
    objects::shown(flag, true);
    obj().set_active(false);
  } else {
    objects::shown(flag, false);
  }
}

void use_korired::NotSelect() { objects::talk(gameController, "STAGE8_氷旗なし"); }

void register_area_f(engine::Registry& r) {
  r.add<use_korired>();
}

}  // namespace game
