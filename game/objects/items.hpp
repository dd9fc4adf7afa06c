#pragma once
// The object scripts of the item close-up (UpItem): scripts named after items (item_*), on their
// objects in the close-up (or, for the chopsticks bundle, on the bundle lying on the living-room
// tray). They keep the item's twin on its screen in step with the item's state word at stage
// entry and turn the item into something else when their buttons are pressed or another item is
// used on them.
//
// item_base is the default script of an item close-up: the item's twin on its screen disappears
// once the item is held or used, and a held item goes back into the inventory at stage entry.
#include "game/objects/item_use_common.hpp"

namespace game {

class item_base : public item_common {
 public:
  MZ_SCRIPT(item_base, item_common);
  void InitTask(const std::string& stat) override;
};

// The teapot: its lid comes off (OpenPod) so that the tea can be poured at the low table.
class item_pod : public item_common {
 public:
  MZ_SCRIPT(item_pod, item_common);
  engine::Object* openPod = nullptr;
  engine::Object* closePod = nullptr;
  static constexpr const char* kOpenIcon = "art/stage1/teapot_open.svg";
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  void OpenPod();
  static void bind(engine::Binder<item_pod>& b);
};

// The bundle of chopsticks on the tray: taking it gives the family's four pairs.
class item_chopsticks : public item_common {
 public:
  MZ_SCRIPT(item_chopsticks, item_common);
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

class item_coin : public item_restore {
 public:
  MZ_SCRIPT(item_coin, item_common);
};

class item_cable : public item_restore {
 public:
  MZ_SCRIPT(item_cable, item_common);
 protected:
  void dependents() override { AddDependence(WinType::A, "w_a_tana"); }
};

class item_bighasami : public item_restore {
 public:
  MZ_SCRIPT(item_bighasami, item_common);
 protected:
  void dependents() override { AddDependence(WinType::C, "w_c_koya"); }
};

class item_mushikago : public item_restore {
 public:
  MZ_SCRIPT(item_mushikago, item_common);
 protected:
  void dependents() override { AddDependence(WinType::C, "w_c_tetsubo"); }
};

// Stage 4: Ichiro's bat case. Held, it comes back like the coin; its close-up shows it open
// (with the bat, while the bat is still in it) once its lock is open, shut otherwise.
class item_batcase : public item_restore {
 public:
  MZ_SCRIPT(item_batcase, item_common);
  engine::Object* opened = nullptr;
  engine::Object* closed = nullptr;
  engine::Object* item_bat = nullptr;
  engine::Object* lock = nullptr;  // the lock's trigger on the shut case
  void start() override;
  void update() override;

 protected:
  void dependents() override { AddAutoDependence(); }

 private:
  float poll_ = 0;
};

// Carving the bamboo into a bamboo-copter, from either side of the pair.
class carving_common : public w_item_use_common {
 public:
  void Select() override;
  void NotSelect() override {}
  void Exception() override {}

 protected:
  virtual std::string own() const = 0;
};

class item_chokokuto : public carving_common {
 public:
  MZ_SCRIPT(item_chokokuto, w_item_use_common);
  std::string TargetItemName() override { return "item_take"; }
  void InitTask(const std::string& stat) override { restore_item(stat); }

 protected:
  std::string own() const override { return "item_chokokuto"; }
};

class item_take : public carving_common {
 public:
  MZ_SCRIPT(item_take, w_item_use_common);
  std::string TargetItemName() override { return "item_chokokuto"; }
  void InitTask(const std::string& stat) override;

 protected:
  std::string own() const override { return "item_take"; }
};

class item_enpitsu : public w_item_use_common {
 public:
  MZ_SCRIPT(item_enpitsu, w_item_use_common);
  std::string TargetItemName() override { return "item_keisandoriru"; }
  void Select() override { consume_and_replace("item_enpitsu", "item_keisandoriru_enpitsu"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override { restore_item(stat); }
};

class item_keisandoriru : public w_item_use_common {
 public:
  MZ_SCRIPT(item_keisandoriru, w_item_use_common);
  std::string TargetItemName() override { return "item_enpitsu"; }
  void Select() override { consume_and_replace("item_keisandoriru", "item_keisandoriru_enpitsu"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
};

class item_net : public w_item_use_common {
 public:
  MZ_SCRIPT(item_net, w_item_use_common);
  std::string TargetItemName() override { return "item_suika"; }
  void Select() override { consume_and_replace("item_net", "item_suika_net"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
};

class item_suika : public w_item_use_common {
 public:
  MZ_SCRIPT(item_suika, w_item_use_common);
  std::string TargetItemName() override { return "item_net"; }
  void Select() override { consume_and_replace("item_suika", "item_suika_net"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
};

// The hairpin that takes the three lilies.
class item_hairpin : public w_item_use_common {
 public:
  MZ_SCRIPT(item_hairpin, w_item_use_common);
  engine::Object* White = nullptr;
  engine::Object* Pink = nullptr;
  engine::Object* Yellow = nullptr;
  std::string TargetItemName() override;
  void Select() override;
  void NotSelect() override {}
  bool ShouldExec(const std::string& name) override;
  void PreSelect(const std::string& name) override { lily_ = name; }
  void InitTask(const std::string& stat) override;
  // Shows the lilies already on the hairpin, here and on its copy in the inventory.
  void RefreshLilies();
  static void bind(engine::Binder<item_hairpin>& b);
  static std::string lily_conversation(const std::string& lily);

 private:
  std::string lily_;
};

// A lily in the item close-up, put onto the hairpin from the lily's side.
class item_yuri_common : public w_item_use_common {
 public:
  MZ_SCRIPT(item_yuri_common, w_item_use_common);
  std::string TargetItemName() override { return "item_hairpin"; }
  void Select() override;
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
  void start() override;
};

class item_yuri : public item_yuri_common {
 public:
  MZ_SCRIPT(item_yuri, item_yuri_common);
};

class item_yuri2 : public item_yuri_common {
 public:
  MZ_SCRIPT(item_yuri2, item_yuri_common);
};

class item_yuri3 : public item_yuri_common {
 public:
  MZ_SCRIPT(item_yuri3, item_yuri_common);
};

// Stage 2: the morning-glory diary
// Sota's diary in the item close-up: its button opens it (the window w_a_item_diary).
class item_diary : public item_common {
 public:
  MZ_SCRIPT(item_diary, item_common);
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  void OpenPage();
  static void bind(engine::Binder<item_diary>& b);
};

// Registers the scripts of this file.
void register_items(engine::Registry& r);

}  // namespace game
