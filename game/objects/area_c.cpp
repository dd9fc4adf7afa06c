#include "game/objects/area_c.hpp"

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

bool c_koya::CheckExec() {
  if (objects::state_of(queryManager, "c_koya_inputbox") == "OPEN") return true;
  if (engine::alive(upwinController)) upwinController->push("c_koya_inputbox", "w_");
  return false;
}

void w_c_koya_inputbox::_Inputbox_success() {
  standard_success();
  if (engine::alive(upwinController)) upwinController->push("c_koya", "w_");
}

std::string w_c_mizunomiba::TargetItemName() {
  return objects::state_of(queryManager, "item_handle") == "USED" ? "item_okashicase" : "item_handle";
}

void w_c_mizunomiba::Select() {
  if (objects::state_of(queryManager, "item_handle") != "USED") {
    objects::shown(obj().find_child("handle"), true);
    setItemState("USED", "item_handle");
    return;
  }
  setItemState("USED", "item_okashicase");
  blocker(true);
  auto done = [this] {
    get_item("item_okashi", true);
    blocker(false);
  };
  if (!engine::alive(Fade)) {
    done();
    return;
  }
  Fade->In(0.7f, [this, done] {
    engine::Timers::instance().after(object(), 0.5f, false, [this, done] {
      if (engine::alive(Fade)) Fade->Out(0.7f, done);
      else done();
    }, this, "FadeBack");
  });
}

void w_c_mizunomiba::NotSelect() {
  if (objects::state_of(queryManager, "item_handle") != "USED") objects::talk(gameController, "共通_水道蛇口無");
}

void register_area_c(engine::Registry& r) {
  r.add<c_mirror>();
  r.add<c_koya>();
  r.add<w_c_koya_inputbox>();
  r.add<w_c_mushikago_inputbox>();
  r.add<w_c_mizunomiba>();
}

}  // namespace game
