#pragma once
// Item close-up objects: scripts named after items, on their objects in the item close-up (or,
// for the chopsticks bundle, on the bundle lying on the living-room tray). They keep the item's
// twin on its screen in step with the item's state word at stage entry and turn the item into
// something else when their buttons are pressed.
#include "game/objects/item_common.hpp"

namespace game {

// The teapot: its lid comes off (OpenPod) so that the tea can be poured at the low table.
class item_pod : public item_common {
 public:
  engine::Object* openPod = nullptr;
  engine::Object* closePod = nullptr;
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  void OpenPod();
  static void bind(engine::Binder<item_pod>& b);
};

// The bundle of chopsticks on the tray: taking it gives the family's four pairs.
class item_chopsticks : public item_common {
 public:
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  static void bind(engine::Binder<item_chopsticks>& b);
};

// Items that come back into the inventory silently when the stage is entered with them held,
// and whose twins (in a window, on a screen) disappear once taken.
class item_restore : public item_common {
 public:
  void InitTask(const std::string& stat) override;

 protected:
  virtual void dependents() {}
};

class item_coin : public item_restore {};

class item_cable : public item_restore {
 protected:
  void dependents() override { AddDependence(WinType::A, "w_a_tana"); }
};

class item_bighasami : public item_restore {
 protected:
  void dependents() override { AddDependence(WinType::C, "w_c_koya"); }
};

class item_mushikago : public item_restore {
 protected:
  void dependents() override { AddDependence(WinType::C, "w_c_tetsubo"); }
};

}  // namespace game
