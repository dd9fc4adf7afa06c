#pragma once
// The object scripts of area F, the back way (抜け道): the ice flag's place (use_korired).
#include "game/objects/item_use_common.hpp"

namespace game {

class use_korired : public w_item_use_common {
 public:
  MZ_SCRIPT(use_korired, w_item_use_common);
  std::string TargetItemName() override { return "item_korired"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

// Registers the scripts of this file.
void register_area_f(engine::Registry& r);

}  // namespace game
