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

// Stage 3: the caretaker, the poster with the cups, the curve mirror's butterflies; the boys and
// the girl of later stages (each shows the stage-3 cup child it may carry).
class c_gatekeeper : public item_common {
 public:
  MZ_SCRIPT(c_gatekeeper, item_common);
  void InitTask(const std::string&) override {}
  // Once the cups stand in order: the caretaker's thanks (noted for the last checkpoint's hint);
  // before: the watchword question.
  bool CheckExec() override;
};

class c_boys : public item_common {
 public:
  MZ_SCRIPT(c_boys, item_common);
  std::vector<engine::Object*> sumo;  // the battle pictures of the four insects (stage 5)
  std::vector<engine::Object*> cages; // the insects' pictures in the held cage, same order
  engine::Object* sumoStart = nullptr;
  engine::Object* sumoEnd = nullptr;
  void InitTask(const std::string&) override;
  void Check();
  static void bind(engine::Binder<c_boys>& b);
};

class c_girl : public item_common {
 public:
  MZ_SCRIPT(c_girl, item_common);
  void InitTask(const std::string&) override;
  void Check();
  static void bind(engine::Binder<c_girl>& b);
};

class c_poster : public item_common {
 public:
  MZ_SCRIPT(c_poster, item_common);
  void InitTask(const std::string&) override;
};

class w_c_poster : public item_common {
 public:
  MZ_SCRIPT(w_c_poster, item_common);
  void InitTask(const std::string&) override;
};

// The curve mirror's close-up: looked into for a while in stage 3, it lets the butterflies go.
class w_c_mirror : public item_common {
 public:
  MZ_SCRIPT(w_c_mirror, item_common);
  static constexpr float kLookSeconds = 3.f;
  engine::Object* butterflies = nullptr;  // in the window
  engine::Object* cButterfly = nullptr;   // on the steps screen
  float checkTime = 0;
  void InitTask(const std::string&) override {}
  void OnShow();
  void OnHidden();
  void update() override;
  static void bind(engine::Binder<w_c_mirror>& b);

 private:
  bool timing_ = false;
  bool started_ = false;  // the butterflies have been let go in this stage entry
};

// Registers the scripts of this file.
void register_area_c(engine::Registry& r);

}  // namespace game
