#pragma once
// The object scripts of area E, the shop (商店): its screen objects (e_*), its windows (w_e_*),
// its locks and their triggers, and the speaker's cable sockets (enable_cable).
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_trigger.hpp"
#include "game/objects/lock_window_common.hpp"
#include "game/objects/talking_object.hpp"

namespace game {

namespace rows {
inline constexpr TalkRow e_boys{.name = "e_boys"};
inline constexpr TalkRow e_ice{.name = "e_ice"};
inline constexpr TriggerRow e_lostitembox_inputbox{.name = "e_lostitembox_inputbox"};
inline constexpr TriggerRow e_repairbox_inputbox{.name = "e_repairbox_inputbox"};
inline constexpr TriggerRow e_switchboard_inputbox{.name = "e_switchboard_inputbox"};
inline constexpr LockRow w_e_lostitembox_inputbox{.name = "w_e_lostitembox_inputbox",
                                                  .wheels = 3,
                                                  .look = LockLook::open_type,
                                                  .area = item_common::WinType::E,
                                                  .parent = "w_e_lostitembox"};
inline constexpr LockRow w_e_repairbox_inputbox{.name = "w_e_repairbox_inputbox",
                                                .condition_object = "e_switchboard_inputbox",
                                                .condition_state = "OPEN",
                                                .look = LockLook::close_type,
                                                .area = item_common::WinType::E,
                                                .parent = "w_e_repairbox"};
inline constexpr LockRow w_e_speaker_inputbox{.name = "w_e_speaker_inputbox",
                                              .condition_object = "item_lostkinchaku",
                                              .condition_state = "USED",
                                              .wheels = 3,
                                              .look = LockLook::open_type,
                                              .area = item_common::WinType::E};
inline constexpr LockRow w_e_switchboard_inputbox{.name = "w_e_switchboard_inputbox",
                                                  .condition_object = "item_lostkinchaku",
                                                  .condition_state = "USED",
                                                  .wheels = 5,
                                                  .look = LockLook::open_type,
                                                  .area = item_common::WinType::E,
                                                  .parent = "w_e_switchboard"};
}  // namespace rows

using e_boys = talking_object_of<rows::e_boys>;
using e_ice = talking_object_of<rows::e_ice>;
using e_lostitembox_inputbox = lock_trigger_of<rows::e_lostitembox_inputbox>;
using e_repairbox_inputbox = lock_trigger_of<rows::e_repairbox_inputbox>;
using e_switchboard_inputbox = lock_trigger_of<rows::e_switchboard_inputbox>;
using w_e_lostitembox_inputbox = lock_window_of<rows::w_e_lostitembox_inputbox>;
using w_e_repairbox_inputbox = lock_window_of<rows::w_e_repairbox_inputbox>;

class w_e_speaker_inputbox : public lock_window {
 public:
  MZ_SCRIPT(w_e_speaker_inputbox, w_input_box_common);
  void _Inputbox_success() override;

 protected:
  const LockRow& row() const override { return rows::w_e_speaker_inputbox; }
};

class w_e_switchboard_inputbox : public lock_window {
 public:
  MZ_SCRIPT(w_e_switchboard_inputbox, w_input_box_common);
  void InitTask(const std::string& stat) override;
  void _Inputbox_success() override;

 protected:
  const LockRow& row() const override { return rows::w_e_switchboard_inputbox; }
};

class enable_cable : public w_item_use_common {
 public:
  MZ_SCRIPT(enable_cable, w_item_use_common);
  std::vector<engine::Object*> Sockets;
  std::string TargetItemName() override { return "item_longcable"; }
  void Select() override;
  void NotSelect() override {}
  void Exception() override {}
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<enable_cable>& b);
};

// Stage 4: the ice case and the aunt of the shop (whose later stages' turns are here too).
namespace rows {
inline constexpr TalkRow e_icecase{.name = "e_icecase", .conversation = "st04_icecase"};
}
using e_icecase = talking_object_of<rows::e_icecase>;

// The aunt behind the counter: in stage 4 she takes the vegetables, in stage 5 the coin and the
// ice, in stage 7 the broom once the shop front is swept; otherwise she chats.
class e_aunt : public item_common {
 public:
  MZ_SCRIPT(e_aunt, item_common);
  engine::Object* eIce = nullptr;
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
  static void bind(engine::Binder<e_aunt>& b);

 private:
  // Uses the held item `name` up (out of its box, "USED"); false when it is not held.
  bool consume(const std::string& name);
  void stage4(const std::string& focused);
  void stage5(const std::string& focused);
  void stage7(const std::string& focused);
};

// Registers the scripts of this file.
void register_area_e(engine::Registry& r);

}  // namespace game
