#pragma once
// Pick-up scripts: the area scripts give every object with the action word "Get" the script
// "get_" + its name when one exists, else get_item_common. During the tap each script is asked
// ShouldTask (false abandons the pick-up), its DeleteObjects list is read (the objects that
// vanish with the pick-up; by default the object itself) and its OptionalTask runs, before the
// inventory takes the item.
#include "engine/core/registry.hpp"
#include "game/objects/item_common.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace game {

class ItemController;
class UpitemController;
class UpwinController;
class ScreenController;
class GameController;
class QueryManagerScript;
class StageServices;

class get_item_common : public engine::Component {
 public:
  MZ_SCRIPT(get_item_common, engine::Component);
  // The same eight areas as the other object scripts.
  using WinType = item_common::WinType;
  static char letter(WinType t) { return item_common::letter(t); }

  StageServices* services = nullptr;  // the stage's shared look-ups (StageServices)
  ItemController* itemController = nullptr;
  UpitemController* upitemController = nullptr;
  UpwinController* upwinController = nullptr;
  ScreenController* screenController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  GameController* gameController = nullptr;
  engine::Object* Screen = nullptr;
  std::vector<engine::Object*> DeleteObjects;

  virtual void OptionalTask();
  virtual bool ShouldTask() { return true; }

  engine::Object* GetScreenObject(WinType type, const std::string& name);
  bool TemochiCheck();

  void start() override;
  static void bind(engine::Binder<get_item_common>& b);

 protected:
  virtual void Dependencies();
  void UseDependItem(const std::string& name);
  void SafetyItemUse(const std::string& itemName);
  engine::Object* ReferenceWindow(WinType type, const std::string& parentName);
  // The area's screen while it is a page of the scroll view.
  engine::Object* ReferenceScreenInScroll(WinType type);
  // Starts a conversation through the game controller.
  void talk(const std::string& key);
  static void hide(engine::Object* o);
  static void show(engine::Object* o);
  bool state_is(const std::string& name, const std::string& word);
  bool held_or_used(const std::string& name);
};

// Pick-up scripts whose extra is a conversation (and objects that vanish or appear with it).
class get_item_talking : public get_item_common {
 public:
  void OptionalTask() override;

 protected:
  virtual std::string conversation() const = 0;
  virtual void before_talk() {}
};

// A pick-up whose extra is only its conversation: one row per member, in the file of its items.
struct PickupTalkRow {
  std::string_view name;          // the script's name: "get_" + the object's name
  std::string_view conversation;  // started as the item is taken
};

template <const PickupTalkRow& R>
class get_item_talks final : public get_item_talking {
 public:
  using script_self = get_item_talks;
  using script_base = get_item_common;
  static constexpr std::string_view script_name() { return R.name; }

 protected:
  std::string conversation() const override { return std::string(R.conversation); }
};

}  // namespace game
