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

#include <optional>
#include <string>
#include <vector>

namespace game {

class Fade;

class w_item_use_common : public item_common {
 public:
  MZ_SCRIPT(w_item_use_common, item_common);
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
  std::optional<std::string> focused_for_check();
  void use_held(const std::string& name, bool ask);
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

}  // namespace game
