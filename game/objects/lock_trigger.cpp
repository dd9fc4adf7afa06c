#include "game/objects/lock_trigger.hpp"

#include "game/objects/object_util.hpp"

namespace game {

bool lock_trigger::is_open() { return objects::state_of(queryManager, type_name()) == "OPEN"; }

bool lock_trigger::CheckExec() { return !is_open(); }

}  // namespace game
