#pragma once
// Item-use places: a place in a close-up where the player uses the item selected in the
// inventory (or combines two items in the item close-up). w_item_use_common decides, on each
// tap, between nothing selected (Exception), the wrong item (NotSelect), the right item (the
// item is used up, then Select and Skip) and a place set to skip every tap (Skip); the
// subclasses say which item they want and what happens. A place has no state of its own: its
// look is rebuilt from the state words of its items at every stage entry (Init → InitTask).
//
// The order of a successful tap is fixed: ShouldExec, PreSelect, the item leaves its box, Select,
// Skip, so a conversation started by Select comes after the item has gone.
#include "game/objects/item_common.hpp"

#include <string>
#include <vector>

namespace game {

class Fade;

class w_item_use_common : public item_common {
 public:
  engine::Object* box_item = nullptr;
  bool isSkip = false;
  // The shared tap blocker and the screen fader, for the places that run a staged effect.
  engine::Object* DenyScreen = nullptr;
  game::Fade* Fade = nullptr;

  // Starts the initialisation wait (a missing state word does nothing); the place's own object
  // becomes its first dependent.
  void Init(engine::Value param);
  // Runs the item check for other scripts.
  void ExternExecCheck() { Check(); }

  virtual std::string TargetItemName() = 0;
  virtual void Skip() {}
  virtual void Select() = 0;
  virtual void NotSelect() = 0;
  virtual void Exception() { NotSelect(); }
  virtual void Dependencies() {}
  virtual std::vector<std::string> TargetItemNames() { return {}; }
  virtual void PreSelect(const std::string&) {}
  virtual bool ShouldExec(const std::string&) { return true; }

  engine::Object* ReferenceWindow(WinType type, const std::string& parentName);
  engine::Object* GetWin(WinType type, const std::string& parentName);
  std::string FocusItemName();

  void start() override;
  static void bind(engine::Binder<w_item_use_common>& b);

 protected:
  // The three checks: the standard tap, any of several items, and a match that leaves the
  // item in the inventory.
  virtual void Check();
  void Checks();
  void Check2();

  void setItemState(const std::string& state);
  void setItemState(const std::string& state, const std::string& itemName);
  void setSelfState(const std::string& state) { SetSelfState(state); }
  void setWinState(const std::string& state) { SetWinState(state); }
  void ExecObjectInit(WinType type, const std::string& name, const std::string& stat);
  engine::Object* RefItem(const std::string& name);
  engine::CallResult ExecItem(const std::string& name, const std::string& action, const engine::Args& arguments);
  // The inventory icon of `name` (the last box holding it wins), or null.
  engine::Object* held(const std::string& name);
  // A combining item at stage entry: gone once used, back in the inventory silently once held.
  void restore_item(const std::string& stat);
  // Marks the target "USED", uses up the own item and gets the combined one with its close-up.
  void consume_and_replace(const std::string& own, const std::string& combined);
  void blocker(bool on);
  // Gets an item by name; with the close-up (sound, conversation "get_" + name) or silently.
  void get_item(const std::string& name, bool openWin);
  // The item rule for a child of a window.
  void item_rule(engine::Object* item, bool open);
};

// The socket of the fan's cable in the fan's close-up: plugging the cable in.
class a_cable : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_cable"; }
  void Select() override;
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
  void start() override;
};

class ai_kenken : public w_item_use_common {
 public:
  std::vector<engine::Object*> AiObjs;
  std::string TargetItemName() override { return "item_okashi"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
  void start() override;
  void update() override;
  static void bind(engine::Binder<ai_kenken>& b);

 private:
  float since_start_ = 0;
  size_t next_ = 0;
  bool running_ = false;
  bool stopped_ = false;
};

class enable_cable : public w_item_use_common {
 public:
  std::vector<engine::Object*> Sockets;
  std::string TargetItemName() override { return "item_longcable"; }
  void Select() override;
  void NotSelect() override {}
  void Exception() override {}
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<enable_cable>& b);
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
  std::string TargetItemName() override { return "item_take"; }
  void InitTask(const std::string& stat) override { restore_item(stat); }

 protected:
  std::string own() const override { return "item_chokokuto"; }
};

class item_take : public carving_common {
 public:
  std::string TargetItemName() override { return "item_chokokuto"; }
  void InitTask(const std::string& stat) override;

 protected:
  std::string own() const override { return "item_take"; }
};

class item_enpitsu : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_keisandoriru"; }
  void Select() override { consume_and_replace("item_enpitsu", "item_keisandoriru_enpitsu"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override { restore_item(stat); }
};

class item_keisandoriru : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_enpitsu"; }
  void Select() override { consume_and_replace("item_keisandoriru", "item_keisandoriru_enpitsu"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
};

class item_net : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_suika"; }
  void Select() override { consume_and_replace("item_net", "item_suika_net"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
};

class item_suika : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_net"; }
  void Select() override { consume_and_replace("item_suika", "item_suika_net"); }
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
};

// The hairpin that takes the three lilies.
class item_hairpin : public w_item_use_common {
 public:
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
  std::string TargetItemName() override { return "item_hairpin"; }
  void Select() override;
  void NotSelect() override {}
  void InitTask(const std::string& stat) override;
  void start() override;
};
class item_yuri : public item_yuri_common {};
class item_yuri2 : public item_yuri_common {};
class item_yuri3 : public item_yuri_common {};

class st8_takeshi : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_taketonbo"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

class st9_ai : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_suika_1piece"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

class use_korired : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_korired"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

// The living-room shelf: its glass door takes the key of stage 3; the lower shelf is open.
class w_a_tana : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_key"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
  void start() override;
};

class w_b_hurinup : public w_item_use_common {
 public:
  engine::Object* Hurin = nullptr;
  std::vector<std::string> Sprites;
  std::string TargetItemName() override { return "item_hurin"; }
  void Select() override;
  void NotSelect() override {}
  void Exception() override {}
  void InitTask(const std::string&) override {}
  void update() override;
  static void bind(engine::Binder<w_b_hurinup>& b);

 private:
  float time_ = 0;
  size_t picture_ = 0;
};

class w_c_mizunomiba : public w_item_use_common {
 public:
  std::string TargetItemName() override;
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

// A lily plant that blooms from stage 10 on; the cutter cuts a lily and stays in the inventory.
class yuri_common : public w_item_use_common {
 public:
  std::vector<std::string> Sprites;
  std::string TargetItemName() override { return "item_flowercutter"; }
  void Select() override;
  void NotSelect() override;
  bool ShouldExec(const std::string&) override;
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<yuri_common>& b);

 protected:
  virtual std::string YuriItemKey() const = 0;
  bool blooming();
};
class yuri_p : public yuri_common {
 protected:
  std::string YuriItemKey() const override { return "item_yuri2"; }
};
class yuri_y : public yuri_common {
 protected:
  std::string YuriItemKey() const override { return "item_yuri3"; }
};

class yuri_w : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_flowercutter"; }
  void Select() override;
  void NotSelect() override;
  bool ShouldExec(const std::string&) override;
  void InitTask(const std::string& stat) override;
};

class cool_spot : public w_item_use_common {
 public:
  bool CompleteCool = false;
  std::string TargetItemName() override { return "item_suika_net"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
  void OnCompleteCool();
  static void bind(engine::Binder<cool_spot>& b);
};

class swing : public w_item_use_common {
 public:
  engine::Object* KeepOut = nullptr;
  std::string TargetItemName() override { return "item_bighasami"; }
  void Select() override;
  void NotSelect() override;
  bool ShouldExec(const std::string&) override;
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<swing>& b);
};

class tomato : public w_item_use_common {
 public:
  std::string TargetItemName() override { return "item_hasami"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
};

}  // namespace game
