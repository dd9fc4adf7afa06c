#pragma once
// Small shared steps of the puzzle-object scripts: starting a conversation, playing a sound,
// showing and hiding objects that may be missing, finding the stage being played and the stage
// script that carries its story flags, and the item rule of opened boxes.
//
// Conversations go through talk(): the scripts of later stages name keys that their stages'
// sheet rows bring, so they are not listed here as literal SerifShow calls.
#include "engine/core/registry.hpp"

#include <string>
#include <string_view>

namespace game {

class GameController;
class QueryManagerScript;

namespace objects {

// Starts a conversation through the game controller (nothing without one).
void talk(GameController* gc, const std::string& key);
// Plays a sound effect by clip name.
void se(const std::string& name);
// Activates or deactivates an object; a missing one is ignored.
void shown(engine::Object* o, bool on);
// The descendant at `path` under `root`; null when either is missing.
engine::Object* at(engine::Object* root, std::string_view path);
// Shows or hides the descendant at `path` of `root` (missing ones ignored).
void shown_at(engine::Object* root, std::string_view path, bool on);
// The stage being played: the game controller's number once a stage script is attached, else
// the one the stage manager carries; 0 without either.
int stage_no(GameController* gc);
// The name of the inventory's focused item; "" when nothing is focused.
std::string focused_name(engine::Component* itemController);
// The item rule of an opened box: an item already taken ("AVAILABLE" or "USED") is hidden, an
// untaken one (empty state word) shows iff the box is open, any other word leaves it as it is.
void item_rule(QueryManagerScript* qm, engine::Object* item, bool open);
// The answer of a tap that has nothing (more) to give: a papery swish and a small wiggle, so that
// no tap on something that looks tappable goes unanswered.
void nothing_more(engine::Object* tapped);
// A small wiggle of an object about its own rotation.
void wiggle(engine::Object* o);
// The state word of `name`; "" without a query manager.
std::string state_of(QueryManagerScript* qm, const std::string& name);
// True when the item has been taken: its state word is "AVAILABLE" or "USED".
bool held_or_used(QueryManagerScript* qm, const std::string& name);

}  // namespace objects
}  // namespace game
