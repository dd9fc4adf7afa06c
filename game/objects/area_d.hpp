#pragma once
// The object scripts of area D, the vacant lot (空地): its screen objects (d_*), its windows
// (w_d_*), its locks and their triggers. d_batcase_inputbox opens its window over the item
// close-up itself.
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_trigger.hpp"
#include "game/objects/lock_window_common.hpp"
#include "game/objects/talking_object.hpp"

namespace game {

namespace rows {
inline constexpr TalkRow d_bottle{.name = "d_bottle"};
inline constexpr TalkRow d_bridge{.name = "d_bridge"};
inline constexpr TalkRow d_fence{.name = "d_fence"};
inline constexpr TalkRow d_hole{.name = "d_hole"};
inline constexpr TalkRow d_riverside{.name = "d_riverside"};
inline constexpr TalkRow d_tree{.name = "d_tree"};
inline constexpr TalkRow d_woodfence{.name = "d_woodfence"};
inline constexpr TriggerRow d_benchbox_inputbox{.name = "d_benchbox_inputbox"};
// Stage 3: the bag's code is the one the ants show through the magnifier.
inline constexpr TriggerRow d_kinchaku_inputbox{.name = "d_kinchaku_inputbox",
                                                .clue_object = "item_mushimegane",
                                                .clue_state = "AVAILABLE",
                                                .early_line = "st03_kinchaku_early"};
inline constexpr TriggerRow d_koribox_inputbox{.name = "d_koribox_inputbox"};
inline constexpr LockRow w_d_batcase_inputbox{.name = "w_d_batcase_inputbox",
                                              .condition_object = "item_ichirocard",
                                              .condition_state = "AVAILABLE"};
inline constexpr LockRow w_d_benchbox_inputbox{.name = "w_d_benchbox_inputbox",
                                               .wheels = 3,
                                               .look = LockLook::with_item,
                                               .area = item_common::WinType::D,
                                               .parent = "w_d_benchbox",
                                               .item = "item_uchiwa"};
inline constexpr LockRow w_d_kinchaku_inputbox{.name = "w_d_kinchaku_inputbox",
                                               .condition_object = "item_mushimegane",
                                               .condition_state = "AVAILABLE",
                                               .wheels = 5,
                                               .look = LockLook::with_item,
                                               .area = item_common::WinType::D,
                                               .parent = "w_d_kinchaku",
                                               .open_child = "open",
                                               .item = "item_tanakey"};
inline constexpr LockRow w_d_keisandoriru_inputbox{.name = "w_d_keisandoriru_inputbox", .wheels = 2};
inline constexpr LockRow w_d_koribox_inputbox{.name = "w_d_koribox_inputbox",
                                              .condition_object = "item_korired",
                                              .condition_state = "USED",
                                              .wheels = 3,
                                              .look = LockLook::open_type,
                                              .area = item_common::WinType::D,
                                              .parent = "w_d_koribox"};
}  // namespace rows

using d_bottle = talking_object_of<rows::d_bottle>;
using d_bridge = talking_object_of<rows::d_bridge>;
using d_fence = talking_object_of<rows::d_fence>;
using d_hole = talking_object_of<rows::d_hole>;
using d_riverside = talking_object_of<rows::d_riverside>;
using d_tree = talking_object_of<rows::d_tree>;
using d_woodfence = talking_object_of<rows::d_woodfence>;
using d_benchbox_inputbox = lock_trigger_of<rows::d_benchbox_inputbox>;
using d_kinchaku_inputbox = lock_trigger_of<rows::d_kinchaku_inputbox>;
using d_koribox_inputbox = lock_trigger_of<rows::d_koribox_inputbox>;
using w_d_batcase_inputbox = lock_window_of<rows::w_d_batcase_inputbox>;
using w_d_benchbox_inputbox = lock_window_of<rows::w_d_benchbox_inputbox>;
using w_d_kinchaku_inputbox = lock_window_of<rows::w_d_kinchaku_inputbox>;

namespace rows {
// Stage 4: the bat case's code is on Ichiro's card.
inline constexpr TriggerRow d_batcase_inputbox{.name = "d_batcase_inputbox",
                                               .clue_object = "item_ichirocard",
                                               .clue_state = "AVAILABLE",
                                               .early_line = "st04_batcase_early"};
}  // namespace rows

class d_batcase_inputbox : public lock_trigger {
 public:
  MZ_SCRIPT(d_batcase_inputbox, item_common);
  bool CheckExec() override;

 protected:
  const TriggerRow* trigger_row() const override { return &rows::d_batcase_inputbox; }
};

class w_d_keisandoriru_inputbox : public lock_window {
 public:
  MZ_SCRIPT(w_d_keisandoriru_inputbox, w_input_box_common);
  void _Inputbox_success() override;

 protected:
  const LockRow& row() const override { return rows::w_d_keisandoriru_inputbox; }
};

class w_d_koribox_inputbox : public lock_window {
 public:
  MZ_SCRIPT(w_d_koribox_inputbox, w_input_box_common);
  void InitTask(const std::string& stat) override { BehaviourWithInitTask2(stat); }

 protected:
  const LockRow& row() const override { return rows::w_d_koribox_inputbox; }
  std::vector<std::string> BehaviourItems() override { return {"item_keisandoriru", "item_chokokuto"}; }
};

// Stage 3: the bottle on the lot where the barley-tea cups are lined up, and the mark on it.
// Three cups stand in a row (their values start 2, 0, 1); a tap raises a cup, a tap on another
// swaps the two (values and pictures) and lowers the raised one, a tap on the raised one only
// lowers it. The row is checked after every tap against `inputAnswer`.
class w_d_bottle : public item_common {
 public:
  MZ_SCRIPT(w_d_bottle, item_common);
  static constexpr float kLowered = 92, kRaised = 158;  // a cup's height above the table
  std::vector<int> inputState{2, 0, 1};
  std::string inputAnswer = "012";
  engine::Object* input01 = nullptr;
  engine::Object* input02 = nullptr;
  engine::Object* input03 = nullptr;
  engine::Object* cupStart = nullptr;
  engine::Object* cupUsed = nullptr;
  engine::Object* cupClear = nullptr;
  engine::Object* dBottleStart = nullptr;
  engine::Object* dBottleUsed = nullptr;
  engine::Object* dBottleClear = nullptr;
  bool input_lock = false;

  void InitTask(const std::string&) override {}
  void Input01() { Input(0); }
  void Input02() { Input(1); }
  void Input03() { Input(2); }
  // The bottle's button: the cups are set out with the cup item.
  void Check();
  void BottleMark();
  // The current row, one digit per cup.
  std::string current() const;
  // The cup raised now (0-2), or -1.
  int raised() const { return raised_; }
  static void bind(engine::Binder<w_d_bottle>& b);

 private:
  void Input(int index);
  engine::Object* cup(int index) const;
  void set_height(int index, float height);
  void check_answer();
  int raised_ = -1;
};

class w_d_mark : public item_common {
 public:
  MZ_SCRIPT(w_d_mark, item_common);
  void InitTask(const std::string&) override {}
  void OnShow();
  static void bind(engine::Binder<w_d_mark>& b);

 private:
  bool seen_ = false;
};

// Stage 4: the plank bridge over the stream. The planks are laid first (setWood), then nailed
// with the hammer; the nailed bridge lets the children over to the far bank (farBank, the
// stream between, stops taps there until then).
class w_d_bridge : public item_common {
 public:
  MZ_SCRIPT(w_d_bridge, item_common);
  engine::Object* bridgeRepair = nullptr;
  engine::Object* dBridge = nullptr;
  engine::Object* Nail = nullptr;
  engine::Object* farBank = nullptr;
  bool setWood = false;
  bool setNail = false;
  void InitTask(const std::string&) override {}
  void Check();
  static void bind(engine::Binder<w_d_bridge>& b);

 private:
  // Uses the held item `name` up: out of its box, "USED".
  void consume(const std::string& name);
};

// Registers the scripts of this file.
void register_area_d(engine::Registry& r);

}  // namespace game
