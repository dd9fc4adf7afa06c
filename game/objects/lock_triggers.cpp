/*
 * Decides from a lock's state word whether a tap goes on, pushing the window directly where a
 * trigger needs it.
 */
#include "game/objects/lock_triggers.hpp"

#include "game/objects/object_util.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

bool lock_trigger::is_open() { return objects::state_of(queryManager, type_name()) == "OPEN"; }

bool lock_trigger::CheckExec() { return !is_open(); }

bool d_batcase_inputbox::CheckExec() {
  if (is_open()) return false;
  if (engine::alive(upwinController)) upwinController->push("d_batcase_inputbox", "w_", true, "", std::string("D"));
  return true;
}

// True lets the hut's own window follow; otherwise the lock's window is pushed and false holds the
// hut's back.
bool c_koya::CheckExec() {
  if (objects::state_of(queryManager, "c_koya_inputbox") == "OPEN") return true;
  if (engine::alive(upwinController)) upwinController->push("c_koya_inputbox", "w_");
  return false;
}

}  // namespace game
