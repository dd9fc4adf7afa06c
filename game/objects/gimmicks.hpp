#pragma once
// Item-use places with a small mechanic of their own: the cool spot in the river where the
// watermelon cools (stage 9), the swing behind its barrier (stage 7) and the tomato plant
// (stages 2 and 3).
#include "game/objects/item_use_common.hpp"

#include <functional>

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

// Stage 3: the magnifying glass the player drags over the ants' close-up. Once per frame it
// reads the touch: a touch that begins may drag; while it moves the glass jumps to the finger,
// held within `MoveArea` widened by 150 on each side (100 above). A resting finger moves nothing.
class Mushimegane : public engine::Component {
 public:
  MZ_SCRIPT(Mushimegane, engine::Component);
  // The allowed range on one axis.
  struct ClampEdge {
    float Min = 0, Max = 0;
  };
  static constexpr float kSideSlack = 150, kTopSlack = 100;

  bool TouchBegan = false;
  engine::Object* MoveArea = nullptr;
  // Window points to canvas points (the main camera): the shown window's conversion by default.
  static std::function<engine::Vec2(engine::Vec2)> camera;

  // The clamp edges of `MoveArea` on x and on y (canvas, y down: Min is the top) for a glass of
  // this size; both {0, 0} without a move area.
  ClampEdge ClampPositionX(float Padding) const;
  ClampEdge ClampPositionY(float Padding) const;
  // Where the glass goes for a finger at `p` (canvas).
  engine::Vec2 clamped(engine::Vec2 p) const;

  void update() override;
  static void bind(engine::Binder<Mushimegane>& b);
};

// Registers the scripts of this file.
void register_gimmicks(engine::Registry& r);

}  // namespace game
