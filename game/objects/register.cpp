#include "game/objects/register.hpp"

#include "game/objects/get_item.hpp"
#include "game/objects/item_common.hpp"

namespace game {

void register_objects_types() {
  auto& r = engine::Registry::instance();
  r.add<item_common>("item_common");
  r.add<item_base, item_common>("item_base");
  r.add<get_item_loupe, item_common>("get_item_loupe");
  r.add<get_item_common>("get_item_common");
  r.add<get_item_ball, get_item_common>("get_item_ball");
  r.add<get_item_bat, get_item_common>("get_item_bat");
  r.add<get_item_batcase, get_item_common>("get_item_batcase");
  r.add<get_item_card, get_item_common>("get_item_card");
  r.add<get_item_case, get_item_common>("get_item_case");
  r.add<get_item_cloth_01, get_item_common>("get_item_cloth_01");
  r.add<get_item_cup, get_item_common>("get_item_cup");
  r.add<get_item_dish_01, get_item_common>("get_item_dish_01");
  r.add<get_item_flower, get_item_common>("get_item_flower");
  r.add<get_item_key, get_item_common>("get_item_key");
  r.add<get_item_mushikago, get_item_common>("get_item_mushikago");
  r.add<get_item_pencil, get_item_common>("get_item_pencil");
  r.add<get_item_pod, get_item_common>("get_item_pod");
  r.add<get_item_rope, get_item_common>("get_item_rope");
  r.add<get_item_scissors, get_item_common>("get_item_scissors");
  r.add<get_item_scoop, get_item_common>("get_item_scoop");
  r.add<get_item_signboard, get_item_common>("get_item_signboard");
  r.add<get_item_stick, get_item_common>("get_item_stick");
  r.add<get_item_take, get_item_common>("get_item_take");
  r.add<get_item_tool, get_item_common>("get_item_tool");
  r.add<get_item_toybox, get_item_common>("get_item_toybox");
}

}  // namespace game
