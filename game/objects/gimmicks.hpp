#pragma once
// Item-use places with a small mechanic of their own: the cool spot in the river where the
// watermelon cools (stage 9), the swing behind its barrier (stage 7) and the tomato plant
// (stages 2 and 3).
#include "game/objects/item_use_common.hpp"

namespace game {

class cool_spot : public w_item_use_common {
 public:
  MZ_SCRIPT(cool_spot, w_item_use_common);
  bool CompleteCool = false;
  std::string TargetItemName() override { return "item_suika_net"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
  void OnCompleteCool();
  static void bind(engine::Binder<cool_spot>& b);
};

class swing : public w_item_use_common {
 public:
  MZ_SCRIPT(swing, w_item_use_common);
  engine::Object* KeepOut = nullptr;
  std::string TargetItemName() override { return "item_bighasami"; }
  void Select() override;
  void NotSelect() override;
  bool ShouldExec(const std::string&) override;
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<swing>& b);
};

class tomato : public w_item_use_common {
 public:
  MZ_SCRIPT(tomato, w_item_use_common);
  std::string TargetItemName() override { return "item_hasami"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
};

// Registers the scripts of this file.
void register_gimmicks(engine::Registry& r);

}  // namespace game
