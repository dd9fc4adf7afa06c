#pragma once
// The object scripts of area C, the stairs (階段): its screen objects (c_*), its windows (w_c_*)
// and its locks. c_koya is the reverse of a lock trigger: its own window opens once the hut's lock
// is open, the lock's window before.
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_trigger.hpp"
#include "game/objects/lock_window_common.hpp"
#include "game/objects/talking_object.hpp"

namespace game {

namespace rows {
inline constexpr TalkRow c_mirror{.name = "c_mirror"};
inline constexpr LockRow w_c_koya_inputbox{.name = "w_c_koya_inputbox",
                                           .condition_object = "item_hurin",
                                           .condition_state = "USED"};
inline constexpr LockRow w_c_mushikago_inputbox{.name = "w_c_mushikago_inputbox",
                                                .key_sound = InputBox::SE_TYPE::PANEL};
}  // namespace rows

using c_mirror = talking_object_of<rows::c_mirror>;
using w_c_mushikago_inputbox = lock_window_of<rows::w_c_mushikago_inputbox>;

class c_koya : public item_common {
 public:
  MZ_SCRIPT(c_koya, item_common);
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
};

class w_c_koya_inputbox : public lock_window {
 public:
  MZ_SCRIPT(w_c_koya_inputbox, w_input_box_common);
  void _Inputbox_success() override;

 protected:
  const LockRow& row() const override { return rows::w_c_koya_inputbox; }
};

class w_c_mizunomiba : public w_item_use_common {
 public:
  MZ_SCRIPT(w_c_mizunomiba, w_item_use_common);
  std::string TargetItemName() override;
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

// Registers the scripts of this file.
void register_area_c(engine::Registry& r);

}  // namespace game
