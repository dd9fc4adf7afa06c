/*
 * Answers taps on single objects with a line and, for the calendar in stage 2, a progress mark;
 * only the paper plane can refuse to open.
 */
#include "game/objects/talking_objects.hpp"

#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

bool a_calendar::CheckExec() {
  if (objects::stage_no(gameController) == 2 && queryManager) queryManager->UpdObjectData("st02_check_calendar", "CHECK");
  objects::talk(gameController, "cmn_a_calendar");
  return true;
}

bool a_limit::CheckExec() {
  objects::talk(gameController, "st01_limit");
  return true;
}

bool st01_next::CheckExec() {
  objects::talk(gameController, "st01_next");
  return true;
}

// Ignores the stat passed in and follows the fan's state, so exactly one child is meant to show.
void a_kamihikoki::InitTask(const std::string&) {
  const bool fan_on = objects::state_of(queryManager, "a_senpuki") == "ENABLE";
  objects::shown(obj().find_child("enable"), fan_on);
  objects::shown(obj().find_child("disable"), !fan_on);
}

bool a_kamihikoki::CheckExec() {
  if (objects::state_of(queryManager, "a_senpuki") == "ENABLE") return true;
  objects::talk(gameController, "共通_紙飛行機アップ禁止");
  return false;
}

// Exposed by name because the children change only when InitTask runs; there is no update to poll
// the fan.
void a_kamihikoki::bind(engine::Binder<a_kamihikoki>& b) { b.method<&a_kamihikoki::InitTask>("InitTask"); }

}  // namespace game
