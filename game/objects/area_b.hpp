#pragma once
// The object scripts of area B, the garden (庭先): its screen objects (b_*), its windows (w_b_*),
// its locks and their triggers. Rows for the scripts that differ only in data, classes for the
// others.
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_trigger.hpp"
#include "game/objects/lock_window_common.hpp"
#include "game/objects/talking_object.hpp"

namespace game {

namespace rows {
inline constexpr TalkRow b_laundry{.name = "b_laundry"};
inline constexpr TalkRow b_pig{.name = "b_pig"};
inline constexpr TriggerRow b_monooki_inputbox{.name = "b_monooki_inputbox"};
inline constexpr TriggerRow b_monooki2_inputbox{.name = "b_monooki2_inputbox"};
inline constexpr TriggerRow b_toolbox_inputbox{.name = "b_toolbox_inputbox"};
inline constexpr LockRow w_b_monooki_inputbox{.name = "w_b_monooki_inputbox",
                                              .condition_object = "item_atariboyellow",
                                              .condition_state = "AVAILABLE",
                                              .look = LockLook::open_type,
                                              .area = item_common::WinType::B,
                                              .parent = "w_b_monooki"};
inline constexpr LockRow w_b_monooki2_inputbox{.name = "w_b_monooki2_inputbox",
                                               .condition_object = "item_hurin",
                                               .condition_state = "USED",
                                               .wheels = 5,
                                               .look = LockLook::open_type,
                                               .area = item_common::WinType::B,
                                               .parent = "w_b_monooki2"};
inline constexpr LockRow w_b_toolbox_inputbox{.name = "w_b_toolbox_inputbox",
                                              .condition_object = "item_hasami",
                                              .condition_state = "USED",
                                              .wheels = 5,
                                              .look = LockLook::with_item,
                                              .area = item_common::WinType::B,
                                              .parent = "w_b_toolbox",
                                              .open_child = "close",
                                              .shown_when_closed = true,
                                              .item = "item_mushimegane"};
}  // namespace rows

using b_laundry = talking_object_of<rows::b_laundry>;
using b_pig = talking_object_of<rows::b_pig>;
using b_monooki_inputbox = lock_trigger_of<rows::b_monooki_inputbox>;
using b_monooki2_inputbox = lock_trigger_of<rows::b_monooki2_inputbox>;
using b_toolbox_inputbox = lock_trigger_of<rows::b_toolbox_inputbox>;
using w_b_monooki_inputbox = lock_window_of<rows::w_b_monooki_inputbox>;
using w_b_monooki2_inputbox = lock_window_of<rows::w_b_monooki2_inputbox>;
using w_b_toolbox_inputbox = lock_window_of<rows::w_b_toolbox_inputbox>;

// Stage 1's last step: the paper plane the fan blew out of the living room lies in the garden
// once the fan runs; picking it up ends the stage (its conversation carries the clear).
class b_kamihikoki : public item_common {
 public:
  MZ_SCRIPT(b_kamihikoki, item_common);
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  static void bind(engine::Binder<b_kamihikoki>& b);
};

class w_b_hurinup : public w_item_use_common {
 public:
  MZ_SCRIPT(w_b_hurinup, w_item_use_common);
  engine::Object* Hurin = nullptr;
  std::vector<std::string> Sprites;
  std::string TargetItemName() override { return "item_hurin"; }
  void Select() override;
  void NotSelect() override {}
  void Exception() override {}
  void InitTask(const std::string&) override {}
  void update() override;
  static void bind(engine::Binder<w_b_hurinup>& b);

 private:
  float time_ = 0;
  size_t picture_ = 0;
};

// Stage 2: mother, the morning glories, the washing line and the tomato
namespace rows {
inline constexpr TalkRow b_morning_glory{
    .name = "b_morning_glory", .conversation = "cmn_b_morning_glory", .mark_stage = 2, .mark = "st02_check_morning_glory"};
inline constexpr TalkRow b_tomato{.name = "b_tomato"};
}  // namespace rows

using b_morning_glory = talking_object_of<rows::b_morning_glory>;
// The tomato plant by the hedge: its close-up holds the tomato (the place where the scissors cut).
using b_tomato = talking_object_of<rows::b_tomato>;

// Mother, hanging out the washing: her first words of each stage entry (the task and the diary),
// afterwards a reminder. She has no close-up.
class b_mama : public item_common {
 public:
  MZ_SCRIPT(b_mama, item_common);
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
};

// The washing on the line: in stage 2 Sota's shorts still hold the key of his treasure box.
class w_b_laundry : public item_common {
 public:
  MZ_SCRIPT(w_b_laundry, item_common);
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<w_b_laundry>& b);
};

// Stage 3: the ants by the hedge, their close-up with the magnifying glass, the morning glories
// where the butterflies settle.
class b_ariup : public item_common {
 public:
  MZ_SCRIPT(b_ariup, item_common);
  void InitTask(const std::string&) override {}
  // The close-up opens only with the magnifier selected; without it the ants are too small.
  bool CheckExec() override;
};

// The ants' close-up: the glass shows while the magnifier is selected (hidden when another item
// is, kept as it is with none) and draws, inside its lens, the ants' picture enlarged around the
// point under the lens.
class w_b_ari : public engine::Component {
 public:
  MZ_SCRIPT(w_b_ari, engine::Component);
  static constexpr float kZoom = 3;
  StageServices* services = nullptr;
  engine::Object* Mushimegane = nullptr;  // the glass
  engine::Object* MaskRect = nullptr;     // its lens (clips what it shows)
  engine::Object* CropImage = nullptr;    // the enlarged picture inside the lens
  engine::Object* SelfRect = nullptr;     // the ants' picture in the window
  void OnShow();
  void update() override;
  // Places the enlarged picture so that the point of SelfRect under the lens is at its centre.
  void place_crop();
  static void bind(engine::Binder<w_b_ari>& b);
};

class w_b_morning_glory : public item_common {
 public:
  MZ_SCRIPT(w_b_morning_glory, item_common);
  void InitTask(const std::string&) override;
  void OnShow();
  static void bind(engine::Binder<w_b_morning_glory>& b);

 private:
  bool told_ = false;
};

// Stage 4: father in the garden, before and after he has cut the planks for the bridge.
// The first tap of a stage entry sets the courier's visit going (papaCheck); later taps repeat
// what father asks of the children.
class b_papa_01 : public item_common {
 public:
  MZ_SCRIPT(b_papa_01, item_common);
  engine::Object* courier = nullptr;
  bool papaCheck = false;
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
  static void bind(engine::Binder<b_papa_01>& b);
};

// Father with the planks cut: the first tap hands them over.
class b_papa_02 : public item_common {
 public:
  MZ_SCRIPT(b_papa_02, item_common);
  engine::Object* itemWood = nullptr;
  bool papaCheck = false;
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
  static void bind(engine::Binder<b_papa_02>& b);
};

// Registers the scripts of this file.
void register_area_b(engine::Registry& r);

}  // namespace game
