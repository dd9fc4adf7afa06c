#pragma once
// InputBox and its variants: the component of a lock window that owns the controls (children
// "input1" … "input10" with buttons, displays "input_disp1" …), the current setting
// (Locknums), the solution (answers, written by the window script), the key sound and the
// success timer. The window script on the same object (a w_input_box_common) hears from it by
// the broadcasts "_Inputbox_setup_complete" (controls found, tell me the answer) and
// "_Inputbox_success" (0.3 s after the last press that left the setting right while the
// window's preconditions hold). A wrong setting gets no feedback; unmet preconditions do not
// stop the controls from turning and sounding, the lock just never opens.
//
// The base lock's wheels turn both ways: "input" + k steps wheel k up, an optional
// "input_down" + k steps it down, so no symbol is more than half a turn away.
//
// The set-up runs once, when the lock window is first put on display (the component wakes).
// Main thread only; the success broadcast comes from the frame update, never from a press.
#include "engine/core/registry.hpp"

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace game {

class QueryManagerScript;

// A window's precondition map: object name → required state word, walked in order.
using LockConditions = std::vector<std::pair<std::string, std::string>>;

class InputBox : public engine::Component {
 public:
  MZ_SCRIPT(InputBox, engine::Component);
  enum class SE_TYPE { MOKUZAI = 0, PANEL = 1, TETU = 2, UI = 3 };
  static const char* key_sound(SE_TYPE t);

  QueryManagerScript* queryManager = nullptr;
  float addTime = 0;
  bool isadtime = false;
  std::vector<std::string> AddressSprites;
  std::vector<engine::Button*> input_btns;
  std::vector<engine::Button*> down_btns;  // the base lock's "input_down" + k, where present
  std::vector<engine::Object*> input_disps;
  std::vector<int> Locknums;
  std::vector<int> answers;
  SE_TYPE se_type = SE_TYPE::MOKUZAI;
  bool isClearconditions = false;

  // Evaluates a precondition map into isClearconditions; a null map does nothing, an empty one
  // leaves the flag as it is.
  void getConditions(const LockConditions* conditions);
  const std::vector<engine::Button*>& GetInputButtons() const { return input_btns; }

  void LockNo1() { LockNo(0); }
  void LockNo2() { LockNo(1); }
  void LockNo3() { LockNo(2); }
  void LockNo4() { LockNo(3); }
  void LockNo5() { LockNo(4); }
  void LockNo6() { LockNo(5); }
  void LockNo7() { LockNo(6); }
  void LockNo8() { LockNo(7); }
  void LockNo9() { LockNo(8); }

  void awake() override;
  void update() override;
  static void bind(engine::Binder<InputBox>& b);

 protected:
  // Makes the arrays, finds and wires the controls and broadcasts "_Inputbox_setup_complete".
  virtual void Init();
  // The common step after every press that changed Locknums.
  void KeyCheck();
  // Wires control i to the variant's press action (base: LockNo(i + 1)).
  virtual void wire(int i, engine::Button* button);
  // Array sizes of the variant.
  virtual int control_slots() const { return 9; }
  virtual int setting_slots() const { return 9; }
  virtual int symbol_slots() const { return 10; }
  // Called at set-up after the arrays exist, before the broadcast.
  virtual void after_arrays() {}

  void LockNo(int i);
  // Wheel i one symbol back (the base lock's down arrows).
  void LockDown(int i);
  bool has_control(int i) const { return i >= 0 && i < int(Locknums.size()) && i < int(input_disps.size()); }
  engine::Image* display_image(int i) const;
  void set_display_picture(int i, const std::string& picture);
  void set_display_rotation(int i, float degrees);

 private:
  bool set_up_ = false;
};

// Two insect pictures on wheels of eight positions; a button swaps the insects. Each setting
// entry is 10 × insect type + position.
class InputBoxHurin : public InputBox {
 public:
  MZ_SCRIPT(InputBoxHurin, InputBox);
  enum class MushiType { Kuwagata = 0, Kabuto = 1 };
  static constexpr int TypeDigit = 10;
  std::vector<int> MushiTypes{int(MushiType::Kuwagata), int(MushiType::Kabuto)};
  void Exchange();
  static void bind(engine::Binder<InputBoxHurin>& b);

 protected:
  void wire(int i, engine::Button* button) override;
  void after_arrays() override;
  void Press(int i);
  void draw(int i);
};

// Four wheels with their own picture lists (1, 2, 2, 1).
class InputBoxTv : public InputBox {
 public:
  MZ_SCRIPT(InputBoxTv, InputBox);
  std::vector<std::string> Sprites1, Sprites2;
  static void bind(engine::Binder<InputBoxTv>& b);

 protected:
  void wire(int i, engine::Button* button) override;
  const std::vector<std::string>* list_for(int i) const;
};

// Four wheels of four pictures each, taken from AddressSprites in blocks of four.
class InputBoxMonooki : public InputBox {
 public:
  MZ_SCRIPT(InputBoxMonooki, InputBox);
 protected:
  void wire(int i, engine::Button* button) override;
};

// The order locks: cell (row r, column i) = i + W × r holds the ordinal of the r-th press of
// control i; a press that is not the expected one starts a new attempt with itself as press 1.
class InputBoxOrder : public InputBox {
 public:
  int ClickCount = 1;
  std::vector<int> CountForSection;
  void OnPress(int i);

 protected:
  virtual int width() const = 0;
  void wire(int i, engine::Button* button) override;
  void after_arrays() override;
};

class InputBoxMonooki2 : public InputBoxOrder {
 public:
  MZ_SCRIPT(InputBoxMonooki2, InputBox);
 protected:
  int width() const override { return 3; }
};

class InputBoxContainer : public InputBoxOrder {
 public:
  MZ_SCRIPT(InputBoxContainer, InputBox);
 protected:
  int width() const override { return 10; }
  int control_slots() const override { return 10; }
  int setting_slots() const override { return 100; }
};

// Two picture lists, red (0) and blue (1), turned by the scene through OnInput(i).
class InputBoxKeisandoriru : public InputBox {
 public:
  MZ_SCRIPT(InputBoxKeisandoriru, InputBox);
  std::vector<std::string> RedSprites, BlueSprites;
  void OnInput(int i);
  static void bind(engine::Binder<InputBoxKeisandoriru>& b);

 protected:
  void wire(int, engine::Button*) override {}
};

// Three wheels with their own picture lists.
class InputBoxSpeaker : public InputBox {
 public:
  MZ_SCRIPT(InputBoxSpeaker, InputBox);
  std::vector<std::string> Sprites1, Sprites2, Sprites3;
  static void bind(engine::Binder<InputBoxSpeaker>& b);

 protected:
  void wire(int i, engine::Button* button) override;
};

// Four dials of eight positions, each turned by 45 degrees.
class InputBoxWoodbox : public InputBox {
 public:
  MZ_SCRIPT(InputBoxWoodbox, InputBox);
  static constexpr int InputSize = 10;

 protected:
  void wire(int i, engine::Button* button) override;
  int control_slots() const override { return InputSize; }
  int setting_slots() const override { return InputSize; }
  int symbol_slots() const override { return InputSize; }
};

// Three fish of four positions; a fish turned half round looks the same as before.
class InputBoxFish : public InputBox {
 public:
  MZ_SCRIPT(InputBoxFish, InputBox);
 protected:
  void wire(int i, engine::Button* button) override;
};

// Five lanterns, each lit or not.
class InputBoxHanginglantern : public InputBox {
 public:
  MZ_SCRIPT(InputBoxHanginglantern, InputBox);
 protected:
  void wire(int i, engine::Button* button) override;
};

// Three keys that slide to the middle, up or down.
class InputBoxKeycase : public InputBox {
 public:
  MZ_SCRIPT(InputBoxKeycase, InputBox);
 protected:
  void wire(int i, engine::Button* button) override;
  void after_arrays() override;
  std::vector<float> base_y_;
};

// Four buttons that must be pressed in the order of the answer's ordinals, counted in one run.
class InputBoxReheater : public InputBox {
 public:
  MZ_SCRIPT(InputBoxReheater, InputBox);
  int clickCount = 0;

 protected:
  void wire(int i, engine::Button* button) override;
};

// Four switches; the setting starts as 0, 1, 1, 1.
class InputBoxSmallBox : public InputBox {
 public:
  MZ_SCRIPT(InputBoxSmallBox, InputBox);
  void OnClick(int i, bool redraw_only);
  static void bind(engine::Binder<InputBoxSmallBox>& b);

 protected:
  void wire(int i, engine::Button* button) override;
  void after_arrays() override;
};

// Registers the input boxes.
void register_input_boxes(engine::Registry& r);

}  // namespace game
