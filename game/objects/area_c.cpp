/*
 * Runs the taps, item uses and timed events of area C's objects and windows. Lasting progress sits
 * in the query manager as state strings such as OPEN, USED and CHECK: methods read one to choose a
 * window, a picture or a line of talk, and write one when an item is spent or an event has run.
 * Progress that belongs to a single stage goes through the stage script instead, either as a typed
 * Stage3 or by flag name. The gatekeeper waits for useCup, which the bottle puzzle in area_d.cpp
 * sets. register_area_c hands the script types to the engine.
 */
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
#include "game/stage/stage_services.hpp"
#include "game/stages/stage3.hpp"
#include "game/stages/stage_names.hpp"

namespace game {

// Reads the lock's state, not this object's own. While the lock is shut it pushes the lock's
// window itself and returns false; once the lock is OPEN it returns true and pushes nothing.
bool c_koya::CheckExec() {
  if (objects::state_of(queryManager, "c_koya_inputbox") == "OPEN") return true;
  if (engine::alive(upwinController)) upwinController->push("c_koya_inputbox", "w_");
  return false;
}

// Follows the solved lock straight with the hut's window, so the player need not tap the hut
// again. standard_success runs first, so the window comes up after the lock's own handling.
void w_c_koya_inputbox::_Inputbox_success() {
  standard_success();
  if (engine::alive(upwinController)) upwinController->push("c_koya", "w_");
}

// The tap takes two items in turn, and the state of item_handle says which is due: the handle
// until it is USED, the case from then on. Select and NotSelect branch on the same state, so the
// three must change together.
std::string w_c_mizunomiba::TargetItemName() {
  return objects::state_of(queryManager, "item_handle") == "USED" ? "item_okashicase" : "item_handle";
}

// Runs once per item. The first call fits the handle and returns; the second finds it USED and
// goes on to the case, which gives item_okashi behind a fade.
void w_c_mizunomiba::Select() {
  if (objects::state_of(queryManager, "item_handle") != "USED") {
    objects::shown(obj().find_child("handle"), true);
    setItemState("USED", "item_handle");
    return;
  }
  setItemState("USED", "item_okashicase");
  // Input stays blocked until done runs, so every way out of the code below has to end in done, or
  // the player is left stuck.
  blocker(true);
  // Passed on by copy, because the fade and timer callbacks run after Select has returned and its
  // locals are gone.
  auto done = [this] {
    get_item("item_okashi", true);
    blocker(false);
  };
  // With no fade to hide the change, the item is given at once and the block lifted in the same
  // call.
  if (!engine::alive(Fade)) {
    done();
    return;
  }
  // The chain is fade in (0.7), wait (0.5), fade out (0.7), then done, 1.9 in all. Fade is tested
  // again inside the timer because it may have gone during the wait; done is then called directly
  // so that the block is still lifted.
  Fade->In(0.7f, [this, done] {
    engine::Timers::instance().after(object(), 0.5f, false, [this, done] {
      if (engine::alive(Fade)) Fade->Out(0.7f, done);
      else done();
    }, this, "FadeBack");
  });
}

// Speaks only while the handle is missing. Once it is fitted, a tap without the right item passes
// in silence.
void w_c_mizunomiba::NotSelect() {
  if (objects::state_of(queryManager, "item_handle") != "USED") objects::talk(gameController, "共通_水道蛇口無");
}

// Stage 3: the caretaker, the poster with the cups, the curve mirror's butterflies; the boys and
// the girl of later stages.
namespace {
// Gives null when there are no services, so callers test the result before touching a Stage3
// field.
Stage3* stage3_of(StageServices* services) { return services ? services->stage_as<Stage3>() : nullptr; }
engine::Component* stage_script(StageServices* services) { return services ? services->stage() : nullptr; }
}  // namespace

// Returns true on both branches. The choice hangs on useCup alone, so with no Stage3 to ask, the
// watchword line is spoken.
bool c_gatekeeper::CheckExec() {
  Stage3* st = stage3_of(services);
  if (st && st->useCup) {
    SetSelfState("CHECK");
    // The card is stamped and the magnifier goes back to father: neither stays in the bag.
    for (const char* item : {"item_radiocard", "item_mushimegane"}) {
      // Skips an item the player has not come by, so its row is not marked USED ahead of time.
      if (!objects::held_or_used(queryManager, item)) continue;
      SafetyItemUse(item);
      if (queryManager) queryManager->UpdObjectData(item, "USED");
    }
    objects::talk(gameController, "st03_gatekeeper_01");
  } else {
    objects::talk(gameController, "st03_word_lock");
  }
  return true;
}

void c_boys::InitTask(const std::string&) {
  if (objects::stage_no(gameController) == 3) objects::shown(obj().find_child("c_cup"), true);
}

// The cage must be the selected item for a battle. Without it the method returns before the reset
// at the end, so a caught insect stays in the cage for a later tap.
void c_boys::Check() {
  engine::Component* st = stage_script(services);
  // Read before any battle starts, so the lines below speak of the result of earlier battles.
  const bool won = stage_flag_set(st, stage_names::st5::battleWin);
  if (objects::focused_name(itemController) != "item_cage") {
    objects::talk(gameController, won ? "st05_boys_02" : "st05_boys_01");
    return;
  }
  // insectNum counts from 1 and the lists from 0. With 3, cages[2] is hidden, sumo[2] is the
  // picture handed over and InsectBattle03 is called; 0 or 5 counts as an empty cage.
  const int n = stage_flag_int(st, stage_names::st5::insectNum);
  if (n >= 1 && n <= 4) {
    if (size_t(n - 1) < cages.size()) objects::shown(cages[size_t(n - 1)], false);
    // The two lists are bound from outside and may hold fewer than four entries, hence the size
    // tests. A short sumo list still starts the battle, with a null picture.
    engine::Object* picture = size_t(n - 1) < sumo.size() ? sumo[size_t(n - 1)] : nullptr;
    static constexpr const char* kBattles[] = {"InsectBattle01", "InsectBattle02", "InsectBattle03", "InsectBattle04"};
    // The battle is called by name on the untyped stage script, so a stage without that method is
    // passed over.
    if (st && engine::has_method(st, kBattles[n - 1]))
      engine::call(st, kBattles[n - 1], {engine::Value(picture), engine::Value(sumoStart), engine::Value(sumoEnd)});
  } else {
    objects::talk(gameController, won ? "st05_boys_02" : "st05_empty_cage");
  }
  // Empties the cage after every use of it: the next tap with the cage gets the empty-cage or the
  // winner's line until a new insect is caught.
  set_stage_flag(st, stage_names::st5::insectNum, engine::Value(0));
}

void c_boys::bind(engine::Binder<c_boys>& b) {
  b.ref<&c_boys::sumo>("sumo")
      .ref<&c_boys::cages>("cages")
      .ref<&c_boys::sumoStart>("sumoStart")
      .ref<&c_boys::sumoEnd>("sumoEnd")
      .method<&c_boys::Check>("Check");
}

void c_girl::InitTask(const std::string&) {
  if (objects::stage_no(gameController) == 3) objects::shown(obj().find_child("c_cup"), true);
}

void c_girl::Check() {
  engine::Component* st = stage_script(services);
  const std::string focused = objects::focused_name(itemController);
  switch (objects::stage_no(gameController)) {
    case 6:
      if (focused == "item_redglass") {
        SafetyItemUse("item_redglass");
        if (queryManager) queryManager->UpdObjectData("item_redglass", "USED");
        set_stage_flag(st, stage_names::st6::useRedGlass, engine::Value(true));
        objects::talk(gameController, "st06_use_redglass");
      } else {
        objects::talk(gameController, stage_flag_set(st, stage_names::st6::useRedGlass) ? "st06_girl_02" : "st06_girl_01");
      }
      break;
    case 7:
      if (focused == "item_glass") {
        SafetyItemUse("item_glass");
        if (queryManager) queryManager->UpdObjectData("item_glass", "USED");
        set_stage_flag(st, stage_names::st7::useGlass, engine::Value(true));
        objects::talk(gameController, "st07_glass_event");
      } else {
        objects::talk(gameController, stage_flag_set(st, stage_names::st7::useGlass) ? "st07_girl_02" : "st07_girl_01");
      }
      break;
    default: break;
  }
}

void c_girl::bind(engine::Binder<c_girl>& b) { b.method<&c_girl::Check>("Check"); }

// The cup's picture is worked out from the state of item_cup on each call, so a cup already taken
// does not come back. w_c_poster asks the same question for its close-up, which keeps the two in
// step.
void c_poster::InitTask(const std::string&) {
  if (objects::stage_no(gameController) == 3)
    objects::shown(obj().find_child("c_cup"), !objects::held_or_used(queryManager, "item_cup"));
}

void w_c_poster::InitTask(const std::string&) {
  if (objects::stage_no(gameController) == 3)
    objects::shown(obj().find_child("item_cup"), !objects::held_or_used(queryManager, "item_cup"));
}

// Starts the count from zero at each showing, so short looks do not add up: two looks of 2 seconds
// do nothing, one of 3 lets the butterflies go. It does not start once the event has run.
void w_c_mirror::OnShow() {
  Stage3* st = stage3_of(services);
  if (!st || st->checkButterfly || started_) return;
  checkTime = 0;
  timing_ = true;
}

void w_c_mirror::OnHidden() { timing_ = false; }

void w_c_mirror::update() {
  if (!timing_) return;
  checkTime += engine::Time::delta_time();
  if (checkTime < kLookSeconds) return;
  // Stopped before the tests below, so one showing makes at most one attempt. If a test fails,
  // started_ stays false and the next OnShow counts afresh.
  timing_ = false;
  Stage3* st = stage3_of(services);
  if (!st || !obj().active_in_hierarchy()) return;
  // Set ahead of ButterflyEvent, so that showing the window again cannot start the event a second
  // time, whatever checkButterfly holds by then.
  started_ = true;
  if (queryManager) queryManager->UpdObjectData("st03_move_butterfly", "CHECK");
  st->ButterflyEvent(butterflies, cButterfly);
}

void w_c_mirror::bind(engine::Binder<w_c_mirror>& b) {
  b.ref<&w_c_mirror::butterflies>("butterflies")
      .ref<&w_c_mirror::cButterfly>("cButterfly")
      .member<&w_c_mirror::checkTime>("checkTime")
      .method<&w_c_mirror::OnShow>("OnShow")
      .method<&w_c_mirror::OnHidden>("OnHidden");
}

// c_mirror and w_c_mushikago_inputbox have no methods here: they are templates filled from the
// rows in the header, but need registering like the written classes.
void register_area_c(engine::Registry& r) {
  r.add<c_mirror>();
  r.add<c_koya>();
  r.add<w_c_koya_inputbox>();
  r.add<w_c_mushikago_inputbox>();
  r.add<w_c_mizunomiba>();
  // Stage 3: the caretaker, the poster, the mirror; the boys and the girl
  r.add<c_gatekeeper>();
  r.add<c_boys>();
  r.add<c_girl>();
  r.add<c_poster>();
  r.add<w_c_poster>();
  r.add<w_c_mirror>();
}

}  // namespace game
