/*
 * Answers a tap on a lock: its state word decides between a refusal and letting the window open.
 */
#include "game/objects/lock_trigger.hpp"

#include "game/objects/object_util.hpp"

namespace game {

bool lock_trigger::is_open() { return objects::state_of(queryManager, type_name()) == "OPEN"; }

bool lock_trigger::CheckExec() {
  if (is_open()) {
    objects::nothing_more(&obj());
    return false;
  }
  const TriggerRow* r = trigger_row();
  // A row with no clue object or no line skips the reminder.
  if (r && !r->clue_object.empty() && !r->early_line.empty() &&
      objects::state_of(queryManager, std::string(r->clue_object)) != r->clue_state)
    objects::talk(gameController, std::string(r->early_line));
  return true;
}

}  // namespace game
