#pragma once
// The fans of the living room. The big electric fan (its close-up w_a_senpuki) only runs once
// its cable is plugged in; switching it on is the goal of stage 1. The small desk fan (a_fan on
// the screen, w_a_fan its close-up) runs from the start and keeps a memo fluttering against its
// guard; stopped, the memo can be read (the window w_a_fan_hint). After stage 1 the small fan
// stands switched off and the memo is gone.
#include "game/objects/item_common.hpp"

namespace game {

class w_a_senpuki : public item_common {
 public:
  engine::Object* DenyScreen = nullptr;
  void InitTask(const std::string& stat) override;
  // The fan's switch.
  void Check();
  static void bind(engine::Binder<w_a_senpuki>& b);

 private:
  void show_running(bool on);
  void after_switching_on();
};

class a_fan : public item_common {
 public:
  engine::Object* swichEnable = nullptr;
  engine::Object* swichDisable = nullptr;
  void InitTask(const std::string& stat) override;
  // Shows the fan stopped and notes that it has been stopped.
  void StopFan();
  static void bind(engine::Binder<a_fan>& b);

 private:
  void show(bool running);
};

class w_a_fan : public item_common {
 public:
  a_fan* fan = nullptr;
  bool isSwitchOn = true;
  void InitTask(const std::string& stat) override;
  void StopFan();
  void CheckHint();
  static void bind(engine::Binder<w_a_fan>& b);

 private:
  void show(bool running);
};

// The scissors case: its look is the lock's (w_a_hasamicase_inputbox).
class w_a_hasamicase : public item_common {
 public:
  void InitTask(const std::string&) override {}
};

}  // namespace game
