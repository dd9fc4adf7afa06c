/*
 * Runs area D's locks and two puzzles, the cups at the bottle and the plank bridge. Both puzzles
 * go the same way: Check looks at the selected item, spends it, swaps which scene objects are
 * shown and speaks a line, and a tap with the wrong item gets a hint for the current step. The
 * bottle then takes taps through Input01 to Input03 until its row matches the answer, and sets
 * useCup on Stage3 for the gatekeeper in area_c.cpp. The bridge ends by starting an event on
 * Stage4. Plain talkers and locks come from rows in the header.
 */
#include "game/objects/area_d.hpp"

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
#include "game/stages/stage3.hpp"
#include "game/stages/stage4.hpp"

namespace game {

// The base test comes first and its refusal is passed on, so the window is pushed only after the
// trigger has agreed.
bool d_batcase_inputbox::CheckExec() {
  if (!lock_trigger::CheckExec()) return false;
  if (engine::alive(upwinController)) upwinController->push("d_batcase_inputbox", "w_", true, "", std::string("D"));
  return true;
}

void w_d_keisandoriru_inputbox::_Inputbox_success() {
  standard_success();
  objects::talk(gameController, "STAGE8_宿題完了");
}

// Stage 3: the bottle and its cups, the mark.
engine::Object* w_d_bottle::cup(int index) const {
  switch (index) {
    case 0: return input01;
    case 1: return input02;
    case 2: return input03;
    default: return nullptr;
  }
}

// Heights are positive upward while pos.y falls as a cup rises: kRaised puts it at -158, kLowered
// at -92.
void w_d_bottle::set_height(int index, float height) {
  if (engine::Object* c = cup(index); engine::alive(c)) c->rect().pos.y = -height;
}

// Joins the values in slot order, so the starting row 2, 0, 1 reads "201". Comparing with
// inputAnswer relies on each value being a single digit.
std::string w_d_bottle::current() const {
  std::string s;
  for (int v : inputState) s += std::to_string(v);
  return s;
}

// One tap raises, the next lowers or swaps. From 201, tapping slots 0 and 1 gives 021, then slots
// 1 and 2 give 012, the default answer, after four taps. Once solved, input_lock turns all further
// taps away.
void w_d_bottle::Input(int index) {
  if (input_lock || index < 0 || index >= int(inputState.size())) return;
  objects::se("cup");
  if (raised_ < 0) {
    raised_ = index;
    set_height(index, kRaised);
  } else if (raised_ == index) {
    set_height(index, kLowered);
    raised_ = -1;
  } else {
    const int other = raised_;
    // Only the cup raised earlier has to come down; the one just tapped was never lifted.
    set_height(other, kLowered);
    std::swap(inputState[size_t(other)], inputState[size_t(index)]);
    // The pictures go with the values.
    engine::Object* a = engine::alive(cup(other)) ? cup(other)->find_child("cup") : nullptr;
    engine::Object* b = engine::alive(cup(index)) ? cup(index)->find_child("cup") : nullptr;
    auto* ia = a ? a->get_component<engine::Image>() : nullptr;
    auto* ib = b ? b->get_component<engine::Image>() : nullptr;
    // The slot objects stay where they are and exchange image sources, so the heights belong to
    // slots and need no swapping. If either image is missing the values are still swapped, and
    // they alone decide the answer.
    if (ia && ib) std::swap(ia->src, ib->src);
    raised_ = -1;
  }
  check_answer();
}

// Called after each tap, though the row can change only on a swap. A match locks the puzzle,
// changes the "used" objects for the "clear" ones and records the result.
void w_d_bottle::check_answer() {
  if (current() != inputAnswer) return;
  input_lock = true;
  objects::shown(cupUsed, false);
  objects::shown(dBottleUsed, false);
  objects::shown(cupClear, true);
  objects::shown(dBottleClear, true);
  // Input already ignores taps through input_lock; this turns the buttons themselves off as well.
  for (int i = 0; i < 3; ++i)
    if (engine::Object* c = cup(i); engine::alive(c))
      if (auto* b = c->get_component<engine::Button>()) b->interactable = false;
  if (queryManager) queryManager->UpdObjectData("st03_sort_cup", "CHECK");
  objects::talk(gameController, "st03_sort_cup");
  // Opens the way at the gatekeeper, whose CheckExec reads this flag. Under another stage script
  // the puzzle still finishes, but no flag is set.
  if (Stage3* st = services ? services->stage_as<Stage3>() : nullptr) st->useCup = true;
}

// Setting out the cups needs item_cup selected, not just owned. It moves the scene from the
// "start" objects to the "used" ones; check_answer later moves it on to "clear".
void w_d_bottle::Check() {
  if (objects::focused_name(itemController) != "item_cup") {
    // The cups are out already, or not yet fetched: the bottle only says what it is for.
    if (objects::state_of(queryManager, "item_cup") == "USED") objects::nothing_more(&obj());
    else objects::talk(gameController, "st03_bottle_nocup");
    return;
  }
  SafetyItemUse("item_cup");
  if (queryManager) queryManager->UpdObjectData("item_cup", "USED");
  objects::shown(cupStart, false);
  objects::shown(cupUsed, true);
  objects::shown(dBottleStart, false);
  objects::shown(dBottleUsed, true);
  objects::se("cup");
  objects::talk(gameController, "st03_use_cup");
}

void w_d_bottle::BottleMark() {
  if (engine::alive(upwinController)) upwinController->push("d_mark", "w_", false, "", std::string("D"));
}

void w_d_bottle::bind(engine::Binder<w_d_bottle>& b) {
  // inputAnswer can be set from outside. It has to be as long as the row, three digits, or
  // current() can never equal it.
  b.member<&w_d_bottle::inputAnswer>("inputAnswer")
      .ref<&w_d_bottle::input01>("input01")
      .ref<&w_d_bottle::input02>("input02")
      .ref<&w_d_bottle::input03>("input03")
      .ref<&w_d_bottle::cupStart>("cupStart")
      .ref<&w_d_bottle::cupUsed>("cupUsed")
      .ref<&w_d_bottle::cupClear>("cupClear")
      .ref<&w_d_bottle::dBottleStart>("dBottleStart")
      .ref<&w_d_bottle::dBottleUsed>("dBottleUsed")
      .ref<&w_d_bottle::dBottleClear>("dBottleClear")
      .member<&w_d_bottle::input_lock>("input_lock")
      .method<&w_d_bottle::Input01>("Input01")
      .method<&w_d_bottle::Input02>("Input02")
      .method<&w_d_bottle::Input03>("Input03")
      .method<&w_d_bottle::Check>("Check")
      .method<&w_d_bottle::BottleMark>("BottleMark");
}

// The note and the talk come at the first showing only. seen_ lives in this object, so a newly
// made window would speak again.
void w_d_mark::OnShow() {
  if (seen_) return;
  seen_ = true;
  if (queryManager) queryManager->UpdObjectData("st03_check_mark", "CHECK");
  // The mark names the card, which is still at grandmother's: the children say where it is.
  objects::talk(gameController, "st03_check_mark");
}

void w_d_mark::bind(engine::Binder<w_d_mark>& b) { b.method<&w_d_mark::OnShow>("OnShow"); }

// Stage 4: the plank bridge over the stream.
void w_d_bridge::consume(const std::string& name) {
  if (engine::Object* icon = GetItemBoxElement(name); icon && engine::alive(itemController)) itemController->ItemUsedWithoutDestroy(icon);
  if (queryManager) queryManager->UpdObjectData(name, "USED");
}

// Two steps in fixed order, each guarded by its flag. The tool selected before the wood is laid
// matches neither branch and falls through to the "broken" line, unspent; the same happens to the
// wood once it has been laid.
void w_d_bridge::Check() {
  const std::string focused = objects::focused_name(itemController);
  if (!setWood && focused == "item_wood") {
    consume("item_wood");
    objects::se("put");
    objects::shown(bridgeRepair, true);
    objects::shown(dBridge, true);
    setWood = true;
    objects::talk(gameController, "st04_set_wood");
    return;
  }
  if (setWood && !setNail && focused == "item_tool") {
    consume("item_tool");
    objects::se("hammer");
    objects::shown(Nail, true);
    objects::shown(farBank, false);
    // Set before PapaEvent05, so the bridge already counts as finished while the event runs.
    setNail = true;
    if (Stage4* st = services ? services->stage_as<Stage4>() : nullptr) st->PapaEvent05();
    return;
  }
  // Nothing that mends it: what is still missing (or that it holds now).
  objects::talk(gameController, setNail ? "st04_bridge_done" : setWood ? "st04_bridge_nail" : "st04_bridge_broken");
}

void w_d_bridge::bind(engine::Binder<w_d_bridge>& b) {
  b.ref<&w_d_bridge::bridgeRepair>("bridgeRepair")
      .ref<&w_d_bridge::dBridge>("dBridge")
      .ref<&w_d_bridge::Nail>("Nail")
      .ref<&w_d_bridge::farBank>("farBank")
      .property<&w_d_bridge::setWood>("setWood")
      .property<&w_d_bridge::setNail>("setNail")
      .method<&w_d_bridge::Check>("Check");
}

// Most types here are aliases built from the header's rows. A new row needs both its alias there
// and a line here.
void register_area_d(engine::Registry& r) {
  r.add<d_bottle>();
  r.add<d_bridge>();
  r.add<d_fence>();
  r.add<d_hole>();
  r.add<d_riverside>();
  r.add<d_tree>();
  r.add<d_woodfence>();
  r.add<d_benchbox_inputbox>();
  r.add<d_kinchaku_inputbox>();
  r.add<d_koribox_inputbox>();
  r.add<d_batcase_inputbox>();
  r.add<w_d_batcase_inputbox>();
  r.add<w_d_benchbox_inputbox>();
  r.add<w_d_kinchaku_inputbox>();
  r.add<w_d_keisandoriru_inputbox>();
  r.add<w_d_koribox_inputbox>();
  // Stage 3: the bottle and its mark
  r.add<w_d_bottle>();
  r.add<w_d_mark>();
  // Stage 4: the bridge
  r.add<w_d_bridge>();
}

}  // namespace game
