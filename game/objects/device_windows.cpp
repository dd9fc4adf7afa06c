/*
 * Runs the switches of the two living-room fans. Stored states decide what is drawn: InitTask
 * turns a state into on or off, and a private method shows one picture of each pair and hides the
 * other. The big fan goes from off to on, with a timer between the tap and the conversation. The
 * desk fan goes from on to off, led by its close-up, whose StopFan also stops the a_fan it refers
 * to so that both views agree.
 */
#include "game/objects/device_windows.hpp"

#include "engine/core/timers.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

// ---------------------------------------------------------------- w_a_senpuki
void w_a_senpuki::show_running(bool on) {
  objects::shown(obj().find_child("enable"), on);
  objects::shown(obj().find_child("disable"), !on);
  // The fan on the living-room screen blows too.
  objects::shown_at(ReferenceScreen(WinType::A), "a_senpuki/wind", on);
}

void w_a_senpuki::InitTask(const std::string& stat) { show_running(stat == "ENABLE"); }

// A fan already in ENABLE returns before any sound or timer starts. The cable must be in state
// USED; any other state gets the line about the missing cable and changes nothing.
void w_a_senpuki::Check() {
  if (objects::state_of(queryManager, "a_senpuki") == "ENABLE") return;
  if (objects::state_of(queryManager, "item_cable") != "USED") {
    objects::talk(gameController, "STAGE1_ケーブルなし");
    return;
  }
  SetWinState("ENABLE");
  show_running(true);
  objects::se("switch");
  // The blocker stays up through the closing of the windows; the stage lowers it once the
  // conversation that follows has closed its panel.
  objects::shown(DenyScreen, true);
  // For this half second the close-up shows the fan running; only then do the windows close.
  engine::Timers::instance().after(object(), 0.5f, false, [this] { after_switching_on(); }, this, "FanOn");
}

// The windows are popped before the plane is set up anew and the conversation starts. The plane's
// InitTask gets an empty stat, and a missing plane is skipped.
void w_a_senpuki::after_switching_on() {
  if (engine::alive(upwinController)) upwinController->popall();
  if (engine::Object* plane = objects::at(ReferenceScreen(WinType::A), "a_kamihikoki"))
    engine::call_all(plane, "InitTask", {std::string()});
  objects::talk(gameController, "STAGE1_扇風機ON");
}

void w_a_senpuki::bind(engine::Binder<w_a_senpuki>& b) {
  b.inject<&w_a_senpuki::DenyScreen>("DenyScreen").method<&w_a_senpuki::Check>("Check").method<&w_a_senpuki::InitTask>("InitTask");
}

// ---------------------------------------------------------------- a_fan
void a_fan::show(bool running) {
  objects::shown(swichEnable, running);
  objects::shown(swichDisable, !running);
}

// Only CHECK means stopped; any other stat, the empty one included, draws the fan running.
void a_fan::InitTask(const std::string& stat) { show(stat != "CHECK"); }

void a_fan::StopFan() {
  show(false);
  SetSelfState("CHECK");
}

void a_fan::bind(engine::Binder<a_fan>& b) {
  b.ref<&a_fan::swichEnable>("swichEnable")
      .ref<&a_fan::swichDisable>("swichDisable")
      .method<&a_fan::StopFan>("StopFan")
      .method<&a_fan::InitTask>("InitTask");
}

// ---------------------------------------------------------------- w_a_fan
void w_a_fan::show(bool running) {
  objects::shown(obj().find_child("fan_enabled"), running);
  objects::shown(obj().find_child("fan_disabled"), !running);
  objects::shown_at(&obj(), "st01_fan_switch/on", running);
  objects::shown_at(&obj(), "st01_fan_switch/off", !running);
}

void w_a_fan::InitTask(const std::string&) {
  // Outside stage 1 the stored state is not consulted. Clearing isSwitchOn matters as well as the
  // pictures, since it makes StopFan return at once.
  if (objects::stage_no(gameController) != 1) {
    isSwitchOn = false;
    for (const char* n : {"fan_enabled", "st01_fan_switch", "st01_fan_hint"}) objects::shown(obj().find_child(n), false);
    objects::shown(obj().find_child("fan_disabled"), true);
    return;
  }
  isSwitchOn = objects::state_of(queryManager, "st01_stop_fan") != "CHECK";
  show(isSwitchOn);
}

// The guard keeps a second tap from repeating the sound and the write. The stop is stored under
// st01_stop_fan, which InitTask reads back, separately from the state a_fan sets for itself.
void w_a_fan::StopFan() {
  if (!isSwitchOn) return;
  objects::se("switch");
  if (engine::alive(fan)) fan->StopFan();
  isSwitchOn = false;
  show(false);
  if (queryManager) queryManager->UpdObjectData("st01_stop_fan", "CHECK");
}

void w_a_fan::CheckHint() {
  if (isSwitchOn) {
    // The memo flaps in the wind: a nudge towards the switch.
    objects::talk(gameController, "st01_fan_memo");
    return;
  }
  if (engine::alive(upwinController)) upwinController->push("a_fan_hint", "w_");
}

void w_a_fan::bind(engine::Binder<w_a_fan>& b) {
  b.ref<&w_a_fan::fan>("a_fan")
      .method<&w_a_fan::StopFan>("StopFan")
      .method<&w_a_fan::CheckHint>("CheckHint")
      .method<&w_a_fan::InitTask>("InitTask")
      .property<&w_a_fan::isSwitchOn>("isSwitchOn");
}

}  // namespace game
