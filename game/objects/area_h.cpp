/*
 * Puts the tunnel's talking objects into the registry by script type.
 */
#include "game/objects/area_h.hpp"


namespace game {

void register_area_h(engine::Registry& r) {
  r.add<h_gate>();
  r.add<h_lock>();
  r.add<h_tree>();
  r.add<h_wall>();
}

}  // namespace game
