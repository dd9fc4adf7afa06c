/*
 * Answers taps and drives close-ups in the garden. CheckExec handles a tap on a screen object: it
 * says a line or starts a stage event, and its result tells whether a close-up may follow.
 * InitTask sets what is visible, partly from the stage number and recorded states, while OnShow
 * and update work on a window being shown. Progress is kept in the query manager's object states,
 * in flags of the current stage object and in members of the scripts themselves.
 */
#include "game/objects/area_b.hpp"

#include "game/stage/stage_services.hpp"
#include "game/stages/stage3.hpp"
#include "game/stage/item_controller.hpp"
#include "game/objects/object_util.hpp"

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
#include "game/stages/stage2.hpp"
#include "game/stages/stage4.hpp"

namespace game {

// Changes the picture every half second and wraps by the modulo: with three sprites picture_ runs
// 0, 1, 2, 0. The test for empty Sprites has to stay ahead of it, since the modulo would divide by
// zero. While Hurin is hidden no time is counted.
void w_b_hurinup::update() {
  if (!engine::alive(Hurin) || !Hurin->active_in_hierarchy() || Sprites.empty()) return;
  time_ += engine::Time::delta_time();
  if (time_ < 0.5f) return;
  // Dropping the remainder lets a long frame advance one picture at most: 1.2 seconds still moves
  // picture_ by one.
  time_ = 0;
  picture_ = (picture_ + 1) % Sprites.size();
  if (auto* img = Hurin->get_component<engine::Image>()) img->src = Sprites[picture_];
}

void w_b_hurinup::Select() {
  setItemState("USED", "item_hurin");
  InitTask("");
  // The blocker stays on until the timer fires a second later, so the callback has to switch it
  // off again.
  blocker(true);
  engine::Timers::instance().after(object(), 1.f, false, [this] {
    objects::talk(gameController, "STAGE6_風鈴セット");
    blocker(false);
  }, this, "HurinSet");
}

void w_b_hurinup::bind(engine::Binder<w_b_hurinup>& b) {
  b.ref<&w_b_hurinup::Hurin>("Hurin").field<&w_b_hurinup::Sprites>("Sprites");
}

// All three conditions must hold: in stage 1 with the fan at "ENABLE" the plane shows, but a stat
// of "CHECK", the state CheckExec records on pickup, hides it again.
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

// Stage 2: mother, the morning glories, the washing line and the tomato
bool b_mama::CheckExec() {
  Stage2* st = services ? services->stage_as<Stage2>() : nullptr;
  // The flag belongs to the stage object, not to this script. If no Stage2 is found, the reminder
  // is said.
  if (st && !st->checkMama) {
    st->checkMama = true;
    objects::talk(gameController, "st02_mama_01");
  } else {
    objects::talk(gameController, "st02_mama_02");
  }
  return false;
}

void w_b_laundry::InitTask(const std::string&) {
  // In other stages the key's visibility is left untouched.
  if (objects::stage_no(gameController) == 2) objects::shown(obj().find_child("item_key"), true);
}

void w_b_laundry::bind(engine::Binder<w_b_laundry>& b) { b.method<&w_b_laundry::InitTask>("InitTask"); }

// Stage 3: the ants and the morning glories.
bool b_ariup::CheckExec() {
  if (objects::focused_name(itemController) == "item_mushimegane") return true;
  objects::talk(gameController, "st03_ari_small");
  return false;
}

// update keeps the glass as it is when nothing is selected, so one left showing from an earlier
// visit has to be hidden here.
void w_b_ari::OnShow() { objects::shown(Mushimegane, false); }

void w_b_ari::update() {
  ItemController* items = services ? services->itemController : nullptr;
  if (engine::alive(items) && engine::alive(items->ItemFocusObj))
    objects::shown(Mushimegane, items->ItemFocusObj->name() == "item_mushimegane");
  // Placed anew each frame, so the enlarged part follows the lens.
  if (engine::alive(Mushimegane) && Mushimegane->active_in_hierarchy()) place_crop();
}

void w_b_ari::place_crop() {
  if (!engine::alive(MaskRect) || !engine::alive(CropImage) || !engine::alive(SelfRect)) return;
  const engine::Rect self = SelfRect->world_rect();
  const engine::Vec2 lens = MaskRect->world_center();
  // The point of the picture under the lens, relative to the picture's centre.
  const engine::Vec2 under{lens.x - (self.x + self.w / 2), lens.y - (self.y + self.h / 2)};
  CropImage->rect().size = {self.w, self.h};
  CropImage->rect().scale = {kZoom, kZoom};
  // With the picture's centre at x 200 and the lens at 230, under.x is 30 and the crop's centre
  // goes to 230 - 90 = 140. The same point, now 90 from that centre, lands at 230 again.
  CropImage->set_world_position({lens.x - under.x * kZoom, lens.y - under.y * kZoom});
}

// Derives from engine::Component rather than item_common, so it binds the stage services itself.
void w_b_ari::bind(engine::Binder<w_b_ari>& b) {
  b.inject<&w_b_ari::services>("StageServices")
      .ref<&w_b_ari::Mushimegane>("Mushimegane")
      .ref<&w_b_ari::MaskRect>("MaskRect")
      .ref<&w_b_ari::CropImage>("CropImage")
      .ref<&w_b_ari::SelfRect>("SelfRect")
      .method<&w_b_ari::OnShow>("OnShow");
}

void w_b_morning_glory::InitTask(const std::string&) { objects::shown(obj().find_child("butterflys"), false); }

void w_b_morning_glory::OnShow() {
  // The stage number is tested before the cast, so st is null outside stage 3.
  Stage3* st = objects::stage_no(gameController) == 3 && services ? services->stage_as<Stage3>() : nullptr;
  // Only flowers: the screen object's own line (cmn_b_morning_glory) has been said.
  if (!st || !st->checkButterfly) return;
  if (queryManager) queryManager->UpdObjectData("st03_check_butterfly", "CHECK");
  objects::shown(obj().find_child("butterflys"), true);
  // Guards the conversation alone; the mark and the butterflies are renewed at each showing.
  if (!told_) {
    told_ = true;
    objects::talk(gameController, "st03_check_butterfly");
  }
}

void w_b_morning_glory::bind(engine::Binder<w_b_morning_glory>& b) {
  b.method<&w_b_morning_glory::OnShow>("OnShow");
}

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

// papaCheck is set even when no Stage4 is found, and later taps skip the event but still return
// true.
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

// The row-based aliases are registered just like the classes, so a new row needs its own line here
// too.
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
  // Stage 2: mother, the morning glories, the washing line and the tomato
  r.add<b_morning_glory>();
  r.add<b_tomato>();
  r.add<b_mama>();
  r.add<w_b_laundry>();
  // Stage 3: the ants and the morning glories
  r.add<b_ariup>();
  r.add<w_b_ari>();
  r.add<w_b_morning_glory>();
  // Stage 4: father before and after the planks
  r.add<b_papa_01>();
  r.add<b_papa_02>();
}

}  // namespace game
