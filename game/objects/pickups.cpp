/*
 * Gives the scene pick-ups what sets them apart from the shared flow of get_item_common and
 * get_item_talking. ShouldTask overrides can refuse a pick-up and answer with a line or a lock
 * window instead, before_talk overrides change what the scene shows, and OptionalTask overrides
 * add flags, objects or a second step. The loupe stands apart: it builds on item_common and is
 * handed over by a method of its own. The bind functions expose object pointers by name, and
 * register_pickups enters the classes in the registry.
 */
#include "game/objects/pickups.hpp"

#include "game/objects/object_util.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stages/stage_names.hpp"

namespace game {

// A loupe already marked USED or AVAILABLE needs no pick-up any more, so the script disposes of
// itself at set-up.
void get_item_loupe::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "USED" || stat == "AVAILABLE") dispose();
}

// Disposes of this script and still answers true, so the tap goes ahead; the item itself is given
// only by GetLoupe.
bool get_item_loupe::CheckExec() {
  dispose();
  return true;
}

// Each pointer is tested on its own, so a controller that is gone skips its own step and the
// others still run. The close-up is closed before the item is given and the line is spoken.
void get_item_loupe::GetLoupe() {
  if (engine::alive(loupe)) loupe->set_active(false);
  if (engine::alive(upitemController)) upitemController->close();
  if (engine::alive(itemController)) itemController->ItemGet("item_loupe", Delobjctes, true);
  if (engine::alive(gameController)) gameController->SerifShow("st08_get_loupe");
}

void get_item_loupe::bind(engine::Binder<get_item_loupe>& b) {
  b.ref<&get_item_loupe::loupe>("loupe").method<&get_item_loupe::GetLoupe>("GetLoupe");
}

// Replaces the base step without calling it, unlike get_item_bat. The flag helper receives a null
// stage when there are no services.
void get_item_ball::OptionalTask() {
  set_stage_flag(services ? services->stage() : nullptr, stage_names::st8::ballGet, true);
  talk("st08_get_ball");
}

void get_item_bat::OptionalTask() {
  get_item_common::OptionalTask();
  UseDependItem("item_batcase");
}

// Brings the case object back in line with saved progress: it is visible only if item_batcase is
// held or used. The lookup on screen D overwrites whatever BatCaseObj pointed to before.
void get_item_batcase::start() {
  Dependencies();
  BatCaseObj = GetScreenObject(WinType::D, "obj_batcase");
  if (engine::alive(BatCaseObj)) BatCaseObj->set_active(held_or_used("item_batcase"));
}

// Shows at pick-up time the same object that start shows on later visits.
void get_item_batcase::OptionalTask() { show(BatCaseObj); }

void get_item_batcase::bind(engine::Binder<get_item_batcase>& b) { b.ref<&get_item_batcase::BatCaseObj>("BatCaseObj"); }

void get_item_cloth_01::before_talk() {
  hide(cloth);
  hide(g_cloth);
}

void get_item_cloth_01::bind(engine::Binder<get_item_cloth_01>& b) {
  b.ref<&get_item_cloth_01::cloth>("cloth").ref<&get_item_cloth_01::g_cloth>("g_cloth");
}

void get_item_cup::before_talk() {
  // The poster is searched only when no live object is bound, so a cup named by the scene takes
  // precedence.
  if (!engine::alive(cCup))
    if (engine::Object* poster = GetScreenObject(WinType::C, "c_poster")) cCup = poster->find_child("c_cup");
  hide(cCup);
}

// Both conditions must hold to refuse: stage 3 with the state at CHECK passes on, and so does
// stage 4 whatever the state is.
bool get_item_cup::ShouldTask() {
  if (objects::stage_no(gameController) == 3 && objects::state_of(queryManager, "st03_check_word") != "CHECK") {
    talk("st03_cup_early");
    return false;
  }
  // Passing the stage 3 check is not enough by itself; the inherited check still decides.
  return get_item_talking::ShouldTask();
}

void get_item_cup::bind(engine::Binder<get_item_cup>& b) { b.ref<&get_item_cup::cCup>("cCup"); }

void get_item_dish_01::before_talk() {
  hide(dish);
  show(setDish);
}

void get_item_dish_01::bind(engine::Binder<get_item_dish_01>& b) {
  b.ref<&get_item_dish_01::dish>("dish").ref<&get_item_dish_01::setDish>("setDish");
}

void get_item_key::bind(engine::Binder<get_item_key>& b) { b.ref<&get_item_key::bLaundryKeyObject>("bLaundryKeyObject"); }

// Until the lock reads OPEN, a tap brings up its window and takes nothing. Solving it does not
// give the item; that needs another tap.
bool get_item_mushikago::ShouldTask() {
  if (state_is("c_mushikago_inputbox", "OPEN")) return true;
  if (engine::alive(upwinController)) upwinController->push("c_mushikago_inputbox", "w_");
  return false;
}

// Polls the lock state on every update, so the "enable" and "disable" children swap without any
// signal from the lock, and never show together.
void get_item_mushikago::update() {
  const bool open = state_is("c_mushikago_inputbox", "OPEN");
  if (engine::Object* e = obj().find_child("enable")) e->set_active(open);
  if (engine::Object* d = obj().find_child("disable")) d->set_active(!open);
}

void get_item_rope::bind(engine::Binder<get_item_rope>& b) { b.ref<&get_item_rope::dRope>("dRope"); }

void get_item_scoop::bind(engine::Binder<get_item_scoop>& b) { b.ref<&get_item_scoop::fScoop>("fScoop"); }

// Both steps are called by qualified name, which keeps them from dispatching back to this
// override; the common step comes before the talking one.
void get_item_signboard::OptionalTask() {
  get_item_common::OptionalTask();
  get_item_talking::OptionalTask();
}

void get_item_signboard::bind(engine::Binder<get_item_signboard>& b) { b.ref<&get_item_signboard::hSign>("hSign"); }

// The drill's lock must be OPEN first. Otherwise the refusal depends on the pencil: held or used
// gives the line ending in 2, else the plain one.
bool get_item_take::ShouldTask() {
  if (state_is("d_keisandoriru_inputbox", "OPEN")) return true;
  talk(held_or_used("item_enpitsu") ? "STAGE8_お母さん怒2" : "STAGE8_お母さん怒");
  return false;
}

void get_item_toybox::before_talk() {
  hide(holeBox);
  show(holeDig);
}

void get_item_toybox::bind(engine::Binder<get_item_toybox>& b) {
  b.ref<&get_item_toybox::holeBox>("holeBox").ref<&get_item_toybox::holeDig>("holeDig");
}

// No names are passed here, so each type has to carry its own script name; a new pick-up class
// needs its line in this list.
void register_pickups(engine::Registry& r) {
  r.add<get_item_loupe>();
  r.add<get_item_ball>();
  r.add<get_item_bat>();
  r.add<get_item_batcase>();
  r.add<get_item_card>();
  r.add<get_item_case>();
  r.add<get_item_flower>();
  r.add<get_item_pencil>();
  r.add<get_item_scissors>();
  r.add<get_item_stick>();
  r.add<get_item_tool>();
  r.add<get_item_cloth_01>();
  r.add<get_item_cup>();
  r.add<get_item_dish_01>();
  r.add<get_item_key>();
  r.add<get_item_mushikago>();
  r.add<get_item_pod>();
  r.add<get_item_rope>();
  r.add<get_item_scoop>();
  r.add<get_item_signboard>();
  r.add<get_item_take>();
  r.add<get_item_toybox>();
}

}  // namespace game
