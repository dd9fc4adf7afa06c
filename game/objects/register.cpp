#include "game/objects/register.hpp"

#include "game/objects/area_a.hpp"
#include "game/objects/area_b.hpp"
#include "game/objects/area_c.hpp"
#include "game/objects/area_d.hpp"
#include "game/objects/area_e.hpp"
#include "game/objects/area_f.hpp"
#include "game/objects/area_g.hpp"
#include "game/objects/area_h.hpp"
#include "game/objects/digit_lock_window.hpp"
#include "game/objects/gimmicks.hpp"
#include "game/objects/human_common.hpp"
#include "game/objects/input_box.hpp"
#include "game/objects/items.hpp"
#include "game/objects/people.hpp"
#include "game/objects/pickups.hpp"
#include "game/objects/tap_answer.hpp"

namespace game {

// The object scripts in one flat list: the family bases first (each add<T>() would register
// them anyway), then one register function per file of members.
void register_objects_types() {
  auto& r = engine::Registry::instance();
  r.add<item_common>();
  r.add<get_item_common>();
  r.add<w_item_use_common>();
  r.add<w_input_box_common>();
  r.add<human_common>();
  r.add<digit_lock_window>();
  register_input_boxes(r);
  register_area_a(r);
  register_area_b(r);
  register_area_c(r);
  register_area_d(r);
  register_area_e(r);
  register_area_f(r);
  register_area_g(r);
  register_area_h(r);
  register_items(r);
  register_pickups(r);
  register_people(r);
  register_tap_answer(r);
  register_gimmicks(r);
}

}  // namespace game
