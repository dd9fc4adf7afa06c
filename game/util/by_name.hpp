#pragma once
// Reaching scripts that are looked up by type name rather than by C++ type: the app-wide
// services and the stage scripts, whose classes other folders of the game provide. A missing
// type, instance, method or member is an empty result, never an error: the caller goes on.
#include "engine/core/registry.hpp"

#include <optional>
#include <string_view>

namespace game {

// The first live script of the registered type `type_name` (or a type derived from it) in the
// loaded scenes, the scene-surviving ones included; null when there is none.
engine::Component* find_script(std::string_view type_name);
// The one instance of an app-wide script by type name: an existing one, else (when the type is
// registered) a new one on a scene-surviving object "__" + the name; null for an unknown type.
engine::Component* singleton_by_name(std::string_view type_name);
// Calls `method` on the app-wide script `type_name` (made on first use when the type exists).
engine::CallResult call_service(std::string_view type_name, std::string_view method, const engine::Args& args = {});

// Reads a member of a script by name (its bound property); nullopt when it has none.
std::optional<engine::Value> get_member(engine::Component* c, std::string_view name);
// Writes a member of a script by name through its bound field: ints, floats, booleans, texts and
// object references. False when the script has no such field or the value does not fit.
bool set_member(engine::Component* c, std::string_view name, const engine::Value& v);
// Truthiness of a member read: a true bool, a non-zero number, a live object.
bool member_is_set(engine::Component* c, std::string_view name);
int member_int(engine::Component* c, std::string_view name, int def = 0);

}  // namespace game
