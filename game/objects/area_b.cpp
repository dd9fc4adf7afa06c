#include "game/objects/area_b.hpp"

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
#include "game/stage/stage_services.hpp"
#include "game/stages/stage4.hpp"

namespace game {

void w_b_hurinup::update() {
  if (!engine::alive(Hurin) || !Hurin->active_in_hierarchy() || Sprites.empty()) return;
  time_ += engine::Time::delta_time();
  if (time_ < 0.5f) return;
  time_ = 0;
  picture_ = (picture_ + 1) % Sprites.size();
  if (auto* img = Hurin->get_component<engine::Image>()) img->src = Sprites[picture_];
}

void w_b_hurinup::Select() {
  setItemState("USED", "item_hurin");
  InitTask("");
  blocker(true);
  engine::Timers::instance().after(object(), 1.f, false, [this] {
    objects::talk(gameController, "STAGE6_風鈴セット");
    blocker(false);
  }, this, "HurinSet");
}

void w_b_hurinup::bind(engine::Binder<w_b_hurinup>& b) {
  b.ref<&w_b_hurinup::Hurin>("Hurin").field<&w_b_hurinup::Sprites>("Sprites");
}

void b_kamihikoki::InitTask(const std::string& stat) {
  const bool landed = objects::stage_no(gameController) == 1 &&
                      objects::state_of(queryManager, "a_senpuki") == "ENABLE" && stat != "CHECK";
  obj().set_active(landed);
}

bool b_kamihikoki::CheckExec() {
  obj().set_active(false);
  objects::se("get");
  if (queryManager) queryManager->UpdObjectData("b_kamihikoki", "CHECK");
  objects::talk(gameController, "st01_plane");
  return false;
}

void b_kamihikoki::bind(engine::Binder<b_kamihikoki>& b) { b.method<&b_kamihikoki::InitTask>("InitTask"); }

// Stage 4: father in the garden, before and after he has cut the planks for the bridge.
bool b_papa_01::CheckExec() {
  Stage4* st = services ? services->stage_as<Stage4>() : nullptr;
  // The courier's visit starts again if its conversation was cut short before the courier left
  // (papaEvent still 0): without it the parcel would never come.
  if (!papaCheck || (st && st->papaEvent == 0)) {
    papaCheck = true;
    if (queryManager) queryManager->UpdObjectData("st04_papa_event", "CHECK");
    if (st) st->PapaEvent01(courier);
  } else {
    objects::talk(gameController, "st04_papa_event_02");
  }
  return true;
}

void b_papa_01::bind(engine::Binder<b_papa_01>& b) {
  b.ref<&b_papa_01::courier>("courier").property<&b_papa_01::papaCheck>("papaCheck");
}

bool b_papa_02::CheckExec() {
  if (!papaCheck) {
    papaCheck = true;
    if (Stage4* st = services ? services->stage_as<Stage4>() : nullptr) st->PapaEvent04(&obj(), itemWood);
  }
  return true;
}

void b_papa_02::bind(engine::Binder<b_papa_02>& b) {
  b.ref<&b_papa_02::itemWood>("itemWood").property<&b_papa_02::papaCheck>("papaCheck");
}

void register_area_b(engine::Registry& r) {
  r.add<b_kamihikoki>();
  r.add<b_laundry>();
  r.add<b_pig>();
  r.add<b_monooki_inputbox>();
  r.add<b_monooki2_inputbox>();
  r.add<b_toolbox_inputbox>();
  r.add<w_b_monooki_inputbox>();
  r.add<w_b_monooki2_inputbox>();
  r.add<w_b_toolbox_inputbox>();
  r.add<w_b_hurinup>();
  r.add<b_papa_01>();
  r.add<b_papa_02>();
}

}  // namespace game
