#pragma once
// The window digit locks: a small combination lock drawn inside a close-up, not an InputBox.
// Each wheel is an object whose children are its digit pictures, in value order (the picture
// of value 0 first); a tap on a wheel turns it to its next value (0 after its last) and shows
// that value's picture. After every turn the values, each written in decimal, are joined in
// wheel order and compared with the window's answer `inputAnswer` (stage content, one digit per
// wheel). What equality and inequality do is the member's own.
//
// A member is a DigitLockRow (how many wheels, the top value of each, the sound of a turn,
// whether a solved lock stops taking turns) and a small class deriving from digit_lock_window
// that returns its row and says what equality (and, if anything, inequality) does:
//
//   inline constexpr DigitLockRow w_h_lock{.name = "w_h_lock", .wheels = 4};
//   class w_h_lock : public digit_lock_window {
//    public:
//     MZ_SCRIPT(w_h_lock, digit_lock_window);
//    protected:
//     const DigitLockRow& row() const override { return rows::w_h_lock; }
//     void OnEquality() override;
//   };
//
// The wheel values live in memory only: every stage entry starts them at 0.
#include "game/objects/item_common.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The most wheels a window digit lock has.
inline constexpr int kMaxDigitWheels = 4;

struct DigitLockRow {
  std::string_view name;                    // the window script's name
  int wheels = 3;                           // 1 .. kMaxDigitWheels
  std::array<int, kMaxDigitWheels> top{9, 9, 9, 9};  // the last value of each wheel (0 follows it)
  std::string_view turn_sound = "switch";   // played on every turn; "" turns silently
  // Solved: the lock takes no more turns and its wheels stop taking taps. Without it the solved
  // lock keeps turning (and a turn away from the answer counts as unsolving it).
  bool freeze_when_solved = true;
};

// The arithmetic of the wheels, apart from any scene.
struct DigitWheels {
  std::vector<int> values;  // one per wheel, all 0 at the start
  std::vector<int> tops;    // the last value of each wheel

  explicit DigitWheels(const DigitLockRow& row);
  // Turns wheel `i` (0-based) to its next value; false (nothing changes) for a wheel it lacks.
  bool turn(size_t i);
  // The values written in decimal and joined in wheel order ("305").
  std::string code() const;
};

class digit_lock_window : public item_common {
 public:
  MZ_SCRIPT(digit_lock_window, item_common);

  std::vector<int> inputState;  // the wheel values (kept in step with the wheels)
  std::string inputAnswer;      // the solution, one decimal digit per wheel
  // The wheel objects (scene references); their children are the digit pictures.
  engine::Object* input01 = nullptr;
  engine::Object* input02 = nullptr;
  engine::Object* input03 = nullptr;
  engine::Object* input04 = nullptr;
  // The digit pictures of each wheel, filled from its children when the script starts.
  std::array<std::vector<engine::Object*>, kMaxDigitWheels> inputSources;
  bool input_lock = false;  // a solved lock that stopped taking turns

  void InitTask(const std::string&) override {}
  void start() override;

  // The wheels' tap handlers.
  void Input01() { Turn(0); }
  void Input02() { Turn(1); }
  void Input03() { Turn(2); }
  void Input04() { Turn(3); }
  // Turns wheel `wheel` (0-based), shows its new picture and checks the answer.
  void Turn(int wheel);
  std::string CurrentCode() const { return wheels_.code(); }
  // The wheel objects this lock has (its row's count), missing ones left out.
  std::vector<engine::Object*> wheel_objects() const;

  static void bind(engine::Binder<digit_lock_window>& b);

 protected:
  virtual const DigitLockRow& row() const = 0;
  // The setting equals the answer (after the turn that made it so).
  virtual void OnEquality() = 0;
  // A turn left the setting different from the answer.
  virtual void OnInequality() {}
  // Stops the wheels (and their pictures) from taking taps.
  void stop_taps();

 private:
  engine::Object* wheel(size_t i) const;
  void show_value(size_t wheel);
  void ensure_wheels();
  DigitWheels wheels_{DigitLockRow{}};
  bool wheels_ready_ = false;
};

// Makes an object and everything under it let taps through (images no longer hit, buttons off).
void stop_taking_taps(engine::Object* o);

}  // namespace game
