#pragma once
// The object scripts of area H, the tunnel (トンネル): its screen objects (h_*).
#include "game/objects/talking_object.hpp"

namespace game {

namespace rows {
inline constexpr TalkRow h_gate{.name = "h_gate"};
inline constexpr TalkRow h_lock{.name = "h_lock"};
inline constexpr TalkRow h_tree{.name = "h_tree"};
inline constexpr TalkRow h_wall{.name = "h_wall"};
}  // namespace rows

using h_gate = talking_object_of<rows::h_gate>;
using h_lock = talking_object_of<rows::h_lock>;
using h_tree = talking_object_of<rows::h_tree>;
using h_wall = talking_object_of<rows::h_wall>;

// Registers the scripts of this file.
void register_area_h(engine::Registry& r);

}  // namespace game
