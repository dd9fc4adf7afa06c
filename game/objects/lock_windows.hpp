#pragma once
// The window scripts of the locks: w_input_box_common and one subclass per lock window, named
// after the window ("w_a_tv_inputbox" on the object "w_a_tv_inputbox"). A window script gives
// its InputBox the answer, the symbol pictures and the key sound when the box is set up, states
// the preconditions of the lock, and decides what opening it does: by default the state word
// "OPEN" for the lock's row (the window name without "w_"), the opened look, closing the window
// and the sound "hako_open". The look of an opened lock is rebuilt from that state word on
// every stage entry (Init → InitTask).
//
// Answers are stage content: each window script carries them as its scene field "answer" and
// writes as many entries as its lock has wheels (the others stay 0).
#include "game/objects/input_box.hpp"
#include "game/objects/item_common.hpp"

#include <string>
#include <vector>

namespace game {

class w_input_box_common : public item_common {
 public:
  enum class OpenBoxMode { OpenType = 0, CloseType = 1 };

  LockConditions conditions;
  // The window's own symbol pictures and solution (scene content).
  std::vector<std::string> AddressSprites;
  std::vector<int> answer;

  virtual void setConditions() = 0;
  virtual void _Inputbox_setup_complete() = 0;
  virtual void _Inputbox_success() = 0;

  // Hands the precondition map to the InputBox on the same object.
  void getConditions();
  void setState(const std::string& state);
  void UseDependItem(const std::string& name, const std::string& state = "USED");
  void BehaviourWithInitTask(const std::string& stat, OpenBoxMode mode);
  void BehaviourWithInitTask2(const std::string& stat);
  void replaceWinObj();
  void ExecObjectInit(WinType type, const std::string& name, const std::string& stat);
  void ExecInitAfterUnlock(const std::vector<std::string>& names, WinType type, bool win);
  engine::CallResult ExecItem(const std::string& name, const std::string& action, const engine::Args& arguments);
  engine::Object* RefItem(const std::string& name);

  void start() override;
  static void bind(engine::Binder<w_input_box_common>& b);

 protected:
  virtual WinType BehaviourWinType() { return WinType::A; }
  virtual std::string BehaviourItemParent() { return {}; }
  virtual std::string BehaviourItem() { return {}; }
  virtual std::vector<std::string> BehaviourItems() { return {}; }

  engine::Object* ReferenceScreen(WinType type);
  // The object row of the lock: the class name without "w_".
  std::string row_name() const;
  InputBox* input_box() const;
  // Writes the first `count` entries of `answer`, the pictures and the key sound into the box.
  void set_up_box(int count, InputBox::SE_TYPE sound);
  // setState("OPEN"), InitTask("OPEN"), close the top window, "hako_open".
  void standard_success();
  // The child `name` of a window `parent` of area `type`, looked for under the area's window
  // root and then among the windows on display.
  engine::Object* window_child(WinType type, const std::string& parent, const std::string& name);
};

// A lock whose window differs from the others only in its data: precondition, wheel count, key
// sound. The concrete windows below add their look and any variation of the success.
class lock_window : public w_input_box_common {
 public:
  void setConditions() override;
  void _Inputbox_setup_complete() override;
  void _Inputbox_success() override { standard_success(); }

 protected:
  virtual std::string condition_object() const { return "none"; }
  virtual std::string condition_state() const { return {}; }
  virtual int answer_count() const = 0;
  virtual InputBox::SE_TYPE key_sound() const { return InputBox::SE_TYPE::MOKUZAI; }
};

// A lock whose look is the OpenType or CloseType look of one window.
class lock_window_looks : public lock_window {
 public:
  void InitTask(const std::string& stat) override;

 protected:
  virtual OpenBoxMode mode() const { return OpenBoxMode::OpenType; }
};

// A lock that shows nothing of its own when opened.
class lock_window_plain : public lock_window {
 public:
  void InitTask(const std::string&) override {}
};

#define MZ_LOCK_COMMON(cond_obj, cond_state, count)                   \
 protected:                                                            \
  std::string condition_object() const override { return cond_obj; }  \
  std::string condition_state() const override { return cond_state; } \
  int answer_count() const override { return count; }

#define MZ_LOCK_LOOK(name, area, parent, cond_obj, cond_state, count, look_mode)      \
  class name : public lock_window_looks {                                            \
    MZ_LOCK_COMMON(cond_obj, cond_state, count)                                      \
    WinType BehaviourWinType() override { return WinType::area; }                    \
    std::string BehaviourItemParent() override { return parent; }                    \
    OpenBoxMode mode() const override { return OpenBoxMode::look_mode; }             \
  };

MZ_LOCK_LOOK(w_a_hurinbox_inputbox, A, "w_a_hurinbox", "item_mushikago", "USED", 2, OpenType)
MZ_LOCK_LOOK(w_a_tunacan_inputbox, A, "w_a_tunacan", "none", "", 4, OpenType)
MZ_LOCK_LOOK(w_b_monooki_inputbox, B, "w_b_monooki", "item_atariboyellow", "AVAILABLE", 4, OpenType)
MZ_LOCK_LOOK(w_b_monooki2_inputbox, B, "w_b_monooki2", "item_hurin", "USED", 5, OpenType)
MZ_LOCK_LOOK(w_e_lostitembox_inputbox, E, "w_e_lostitembox", "none", "", 3, OpenType)
MZ_LOCK_LOOK(w_e_repairbox_inputbox, E, "w_e_repairbox", "e_switchboard_inputbox", "OPEN", 4, CloseType)
MZ_LOCK_LOOK(w_g_container_inputbox, G, "w_g_container", "a_tv_inputbox", "OPEN", 10, OpenType)
MZ_LOCK_LOOK(w_g_woodbox_inputbox, G, "w_g_woodbox", "item_suika_net", "USED", 4, OpenType)
#undef MZ_LOCK_LOOK

// Opened: the window's "opened" picture (or, for CloseType, its "closed" one goes) and an item
// inside shown by the item rule.
class lock_window_with_item : public lock_window {
 public:
  void InitTask(const std::string& stat) override;

 protected:
  virtual WinType area() const = 0;
  virtual std::string parent() const = 0;
  // The child that follows the lock ("opened", "open"; "close" is shown while still locked).
  virtual std::string open_child() const { return "opened"; }
  virtual bool shown_when_closed() const { return false; }
  virtual std::string item() const = 0;
};

#define MZ_LOCK_ITEM(name, win, parent_name, child, closed_look, item_name, cond_obj, cond_state, count) \
  class name : public lock_window_with_item {                                                         \
    MZ_LOCK_COMMON(cond_obj, cond_state, count)                                                       \
    WinType area() const override { return WinType::win; }                                            \
    std::string parent() const override { return parent_name; }                                       \
    std::string open_child() const override { return child; }                                         \
    bool shown_when_closed() const override { return closed_look; }                                   \
    std::string item() const override { return item_name; }                                           \
  };

MZ_LOCK_ITEM(w_a_hasamicase_inputbox, A, "w_a_hasamicase", "opened", false, "item_hasami", "a_senpuki", "ENABLE", 4)
MZ_LOCK_ITEM(w_b_toolbox_inputbox, B, "w_b_toolbox", "close", true, "item_mushimegane", "item_hasami", "USED", 5)
MZ_LOCK_ITEM(w_d_benchbox_inputbox, D, "w_d_benchbox", "opened", false, "item_uchiwa", "none", "", 3)
MZ_LOCK_ITEM(w_d_kinchaku_inputbox, D, "w_d_kinchaku", "open", false, "item_key", "item_mushimegane", "AVAILABLE", 5)
// The wooden box on the living-room shelf that holds the fan's cable.
MZ_LOCK_ITEM(w_a_kibako_inputbox, A, "w_a_tana", "kibako_opened", false, "item_cable", "none", "", 4)
#undef MZ_LOCK_ITEM

class w_a_tv_inputbox : public lock_window {
 public:
  void InitTask(const std::string& stat) override;
  void _Inputbox_success() override;
  MZ_LOCK_COMMON("item_tirashi", "AVAILABLE", 4)
};

class w_c_koya_inputbox : public lock_window_plain {
 public:
  void _Inputbox_success() override;
  MZ_LOCK_COMMON("item_hurin", "USED", 4)
};

class w_c_mushikago_inputbox : public lock_window_plain {
  MZ_LOCK_COMMON("none", "", 4)
  InputBox::SE_TYPE key_sound() const override { return InputBox::SE_TYPE::PANEL; }
};

class w_d_batcase_inputbox : public lock_window_plain {
  MZ_LOCK_COMMON("item_ichirocard", "AVAILABLE", 4)
};

class w_d_keisandoriru_inputbox : public lock_window_plain {
 public:
  void _Inputbox_success() override;
  MZ_LOCK_COMMON("none", "", 2)
};

class w_d_koribox_inputbox : public lock_window {
 public:
  void InitTask(const std::string& stat) override { BehaviourWithInitTask2(stat); }
  MZ_LOCK_COMMON("item_korired", "USED", 3)
  WinType BehaviourWinType() override { return WinType::D; }
  std::string BehaviourItemParent() override { return "w_d_koribox"; }
  std::vector<std::string> BehaviourItems() override { return {"item_keisandoriru", "item_chokokuto"}; }
};

class w_e_speaker_inputbox : public lock_window {
 public:
  void InitTask(const std::string& stat) override { BehaviourWithInitTask(stat, OpenBoxMode::OpenType); }
  void _Inputbox_success() override;
  MZ_LOCK_COMMON("item_lostkinchaku", "USED", 3)
  WinType BehaviourWinType() override { return WinType::E; }
};

class w_e_switchboard_inputbox : public lock_window {
 public:
  void InitTask(const std::string& stat) override;
  void _Inputbox_success() override;
  MZ_LOCK_COMMON("item_lostkinchaku", "USED", 5)
  WinType BehaviourWinType() override { return WinType::E; }
  std::string BehaviourItemParent() override { return "w_e_switchboard"; }
};

#undef MZ_LOCK_COMMON

}  // namespace game
