#pragma once
// The window scripts of the locks: w_input_box_common and one script per lock window, named
// after the window ("w_a_tv_inputbox" on the object "w_a_tv_inputbox"). A window script gives
// its InputBox the answer, the symbol pictures and the key sound when the box is set up, states
// the preconditions of the lock, and decides what opening it does: by default the state word
// "OPEN" for the lock's row (the window name without "w_"), the opened look, closing the window
// and the sound "hako_open". The look of an opened lock is rebuilt from that state word on
// every stage entry (Init → InitTask).
//
// A lock window is a row of data (LockRow: precondition, wheel count, key sound, what opening
// shows) and, when its opening does more than the standard, a small class of its own reading
// its row; both live in the file of the lock's area.
//
// Answers are stage content: each window script carries them as its scene field "answer" and
// writes as many entries as its lock has wheels (the others stay 0).
#include "game/objects/input_box.hpp"
#include "game/objects/item_common.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace game {

class w_input_box_common : public item_common {
 public:
  MZ_SCRIPT(w_input_box_common, item_common);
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

  // The area's screen while it is a page of the scroll view (not the set-aside screen).
  engine::Object* ReferenceScreenInScroll(WinType type);
  // The object row of the lock: the class name without "w_".
  std::string row_name() const;
  InputBox* input_box() const;
  // Writes the first `count` entries of `answer`, the pictures and the key sound into the box.
  void set_up_box(int count, InputBox::SE_TYPE sound);
  // setState("OPEN"), InitTask("OPEN"), close the top window, "hako_open".
  void standard_success();
  // The latch clicks and the code stays on show (the controls still) for a moment, then
  // standard_success: the player sees what opened the lock. The window is closed only if it
  // is still the one on display.
  void open_after_pause();
  static constexpr float kOpenPause = 0.4f;
  // The child `name` of a window `parent` of area `type`, looked for under the area's window
  // root and then among the windows on display.
  engine::Object* window_child(WinType type, const std::string& parent, const std::string& name);
};

// What an opened lock shows of its own at stage entry (InitTask with the lock's state word).
enum class LockLook {
  none,        // nothing
  open_type,   // the window's "opened" picture follows the lock
  close_type,  // the window's "closed" picture goes once open
  with_item,   // the window's `open_child` follows the lock and the `item` inside obeys the item rule
};

// One lock window as data. Fields after `name` default to the common case.
struct LockRow {
  std::string_view name;                    // the window script's name
  std::string_view condition_object = "none";  // precondition: this object's state word ...
  std::string_view condition_state = "";       // ... must be this
  int wheels = 4;                           // entries of `answer` written into the box
  InputBox::SE_TYPE key_sound = InputBox::SE_TYPE::MOKUZAI;
  LockLook look = LockLook::none;
  item_common::WinType area = item_common::WinType::A;  // the area whose window root holds ...
  std::string_view parent = "";             // ... the window object (the root itself when "")
  std::string_view open_child = "opened";   // with_item: the child that follows the lock
  bool shown_when_closed = false;           // with_item: the child shows while still locked
  std::string_view item = "";               // with_item: the item inside
};

// A lock window driven by its row: the precondition, the box set-up, the standard success and
// the look of its LockLook. Scripts of their own derive from it and override what differs.
class lock_window : public w_input_box_common {
 public:
  void setConditions() override;
  void _Inputbox_setup_complete() override;
  void _Inputbox_success() override { open_after_pause(); }
  void InitTask(const std::string& stat) override;

 protected:
  virtual const LockRow& row() const = 0;
  WinType BehaviourWinType() override { return row().area; }
  std::string BehaviourItemParent() override { return std::string(row().parent); }
};

// A lock window that is nothing but its row.
template <const LockRow& R>
class lock_window_of final : public lock_window {
 public:
  using script_self = lock_window_of;
  using script_base = w_input_box_common;
  static constexpr std::string_view script_name() { return R.name; }

 protected:
  const LockRow& row() const override { return R; }
};

}  // namespace game
