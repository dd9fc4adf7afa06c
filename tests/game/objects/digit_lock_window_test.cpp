// The window digit locks: wheels that wrap after their last value, the answer compared after
// every turn, and what a solved lock does with further turns (stops taking them, or keeps
// turning and reports every setting that leaves the answer).
#include "game/objects/digit_lock_window.hpp"
#include "support/stage1_scene.hpp"

#include <algorithm>

namespace stage_testing {
namespace {

namespace rows {
inline constexpr game::DigitLockRow frozen{.name = "test_frozen_lock", .wheels = 3, .top = {7, 5, 5, 9}};
inline constexpr game::DigitLockRow silent{.name = "test_silent_lock", .wheels = 2, .turn_sound = "", .freeze_when_solved = false};
}  // namespace rows

// A member of the family that writes down what it was told.
class test_frozen_lock : public game::digit_lock_window {
 public:
  MZ_SCRIPT(test_frozen_lock, game::digit_lock_window);
  std::vector<std::string> told;

 protected:
  const game::DigitLockRow& row() const override { return rows::frozen; }
  void OnEquality() override { told.push_back("equal " + CurrentCode()); }
  void OnInequality() override { told.push_back("unequal " + CurrentCode()); }
};

class test_silent_lock : public test_frozen_lock {
 public:
  MZ_SCRIPT(test_silent_lock, test_frozen_lock);

 protected:
  const game::DigitLockRow& row() const override { return rows::silent; }
};

TEST(DigitWheels, EachWheelWrapsToZeroAfterItsLastValue) {
  struct Row {
    game::DigitLockRow row;
    std::vector<size_t> turns;
    std::string code;
  };
  const Row cases[] = {
      {{.name = "w", .wheels = 2}, {}, "00"},
      {{.name = "w", .wheels = 2}, std::vector<size_t>(9, 0), "90"},
      {{.name = "w", .wheels = 2}, std::vector<size_t>(10, 0), "00"},
      // A first wheel of 0-7 and two of 0-5, as a cage's lock has.
      {{.name = "w", .wheels = 3, .top = {7, 5, 5, 9}}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, "750"},
      {{.name = "w", .wheels = 3, .top = {7, 5, 5, 9}}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, "000"},
      // A wheel the lock lacks is no wheel: nothing turns.
      {{.name = "w", .wheels = 3}, {3, 7}, "000"},
  };
  for (const Row& c : cases) {
    game::DigitWheels w(c.row);
    for (size_t t : c.turns) w.turn(t);
    EXPECT_EQ(w.code(), c.code) << c.turns.size() << " turns";
  }
}

class DigitLock : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    engine::Registry::instance().add<test_frozen_lock>();
    engine::Registry::instance().add<test_silent_lock>();
    enter(1);
  }

  // A lock window on the canvas with its wheels, each a button holding one picture per value.
  test_frozen_lock* make(const std::string& script, const std::string& answer, std::vector<int> values_per_wheel) {
    engine::Object* win = find("/Canvas")->add_child(script);
    std::vector<engine::Object*> wheels;
    for (size_t w = 0; w < values_per_wheel.size(); ++w) {
      engine::Object* wheel = win->add_child("input0" + std::to_string(w + 1));
      wheel->add_component<engine::Image>();
      wheel->add_component<engine::Button>();
      for (int v = 0; v < values_per_wheel[w]; ++v) wheel->add_child(std::to_string(v))->add_component<engine::Image>();
      wheels.push_back(wheel);
    }
    auto* lock = dynamic_cast<test_frozen_lock*>(engine::Registry::instance().add_to(win, script));
    EXPECT_NE(lock, nullptr);
    lock->inputAnswer = answer;
    engine::Object** slots[] = {&lock->input01, &lock->input02, &lock->input03, &lock->input04};
    for (size_t w = 0; w < wheels.size(); ++w) *slots[w] = wheels[w];
    frames(1);
    return lock;
  }

  // The values whose pictures show, wheel by wheel ("-" for none, "+" for more than one).
  static std::string pictures(test_frozen_lock* lock) {
    std::string s;
    for (engine::Object* wheel : lock->wheel_objects()) {
      std::string shown = "-";
      for (auto& pic : wheel->children())
        if (pic->active_self()) shown = shown == "-" ? pic->name() : "+";
      s += shown;
    }
    return s;
  }
};

TEST_F(DigitLock, ASolvedLockStopsTakingTurnsAndItsWheelsStopTakingTaps) {
  test_frozen_lock* lock = make("test_frozen_lock", "712", {8, 6, 6});
  EXPECT_EQ(pictures(lock), "000");
  // Wheel 1 runs 0-7 and wraps; a full round and back to 7 never matches on the way.
  for (int i = 0; i < 8 + 7; ++i) lock->Input01();
  EXPECT_EQ(lock->CurrentCode(), "700");
  EXPECT_EQ(pictures(lock), "700");
  lock->Input02();
  lock->Input03();
  std::vector<std::string> sounds = queued_se();
  EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), "switch") != sounds.end());
  EXPECT_EQ(lock->told.back(), "unequal 711");
  lock->Input03();
  EXPECT_EQ(lock->told.back(), "equal 712");
  const size_t reports = lock->told.size();
  EXPECT_TRUE(lock->input_lock);
  for (engine::Object* wheel : lock->wheel_objects()) EXPECT_FALSE(wheel->get_component<engine::Button>()->interactable) << wheel->name();
  // Turns after the solve change nothing and are not reported again.
  lock->Input01();
  lock->Input02();
  EXPECT_EQ(lock->CurrentCode(), "712");
  EXPECT_EQ(pictures(lock), "712");
  EXPECT_EQ(lock->told.size(), reports);
}

TEST_F(DigitLock, AnUnfrozenLockReportsEveryWrongTurnAndKeepsTurningOnceSolved) {
  test_frozen_lock* lock = make("test_silent_lock", "12", {10, 10});
  frames(1);
  lock->Input01();
  lock->Input02();
  lock->Input02();
  EXPECT_EQ(lock->told, (std::vector<std::string>{"unequal 10", "unequal 11", "equal 12"}));
  EXPECT_TRUE(queued_se().empty()) << "a silent lock turns without a sound";
  // Solved, it still turns: away from the answer is reported, back to it again.
  for (int i = 0; i < 10; ++i) lock->Input02();
  EXPECT_FALSE(lock->input_lock);
  EXPECT_EQ(lock->told.back(), "equal 12");
  EXPECT_EQ(lock->told[3], "unequal 13");
  EXPECT_EQ(std::count_if(lock->told.begin(), lock->told.end(), [](auto& s) { return s.starts_with("equal"); }), 2);
  EXPECT_EQ(pictures(lock), "12");
  // A wheel the lock lacks turns nothing and reports nothing.
  const size_t before = lock->told.size();
  lock->Input03();
  EXPECT_EQ(lock->told.size(), before);
}

}  // namespace
}  // namespace stage_testing
