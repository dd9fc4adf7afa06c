/*
 * Splits the pick-ups into a common base, a talking base and one class per item that overrides
 * only what differs. A talking item supplies a conversation key and may change scene objects in
 * before_talk(), which the base runs just before the conversation. Items without a conversation
 * derive from get_item_common and replace OptionalTask(), ShouldTask() or neither. The object and
 * controller pointers are plain references; no class here owns what it points to.
 */
#pragma once
// Pick-up scripts: the area scripts give every object with the action word "Get" the script
// "get_" + its name when one exists, else get_item_common. During the tap each script is asked
// ShouldTask (false abandons the pick-up), its DeleteObjects list is read (the objects that
// vanish with the pick-up; by default the object itself) and its OptionalTask runs, before the
// inventory takes the item.
#include "engine/core/registry.hpp"
#include "game/objects/item_common.hpp"

#include <string>
#include <vector>

namespace game {

// Forward declarations are enough here because the class holds these types by pointer only.
class ItemController;
class UpitemController;
class UpwinController;
class ScreenController;
class GameController;
class QueryManagerScript;

// start() calls Dependencies(), which fills DeleteObjects, so the list is empty until start() has
// run.
class get_item_common : public engine::Component {
 public:
  // The same eight areas as the other object scripts.
  using WinType = item_common::WinType;
  // GetScreenObject() looks for an area's screen as a child named with just this letter.
  static char letter(WinType t) { return item_common::letter(t); }

  ItemController* itemController = nullptr;
  UpitemController* upitemController = nullptr;
  UpwinController* upwinController = nullptr;
  ScreenController* screenController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  GameController* gameController = nullptr;
  engine::Object* Screen = nullptr;
  // A subclass can add further objects that should vanish together with the picked one.
  std::vector<engine::Object*> DeleteObjects;

  virtual void OptionalTask();
  // The default lets the pick-up go ahead; an override that returns false also keeps
  // OptionalTask() from running.
  virtual bool ShouldTask() { return true; }

  // Returns null when the screen or the named child is not found, so callers must test the result.
  engine::Object* GetScreenObject(WinType type, const std::string& name);
  // True while fewer than ten items are held; at ten or more it starts a conversation and returns
  // false, so an override of ShouldTask() can return its result directly.
  bool TemochiCheck();

  void start() override;
  static void bind(engine::Binder<get_item_common>& b);

 protected:
  // An override replaces the default list, so the object itself stays out of DeleteObjects unless
  // the base version is called too.
  virtual void Dependencies();
  void UseDependItem(const std::string& name);
  void SafetyItemUse(const std::string& itemName);
  engine::Object* ReferenceWindow(WinType type, const std::string& parentName);
  engine::Object* ReferenceScreen(WinType type);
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
  // The key is handed to talk() as it stands, after before_talk() has returned.
  virtual const char* conversation() const = 0;
  virtual void before_talk() {}
};

class get_item_ball : public get_item_common {
 public:
  void OptionalTask() override;
};

class get_item_bat : public get_item_common {
 public:
  void OptionalTask() override;
};

class get_item_batcase : public get_item_common {
 public:
  engine::Object* BatCaseObj = nullptr;
  // Overriding start() replaces the base's call to Dependencies(), so this version has to reach
  // the base one for DeleteObjects to be filled.
  void start() override;
  void OptionalTask() override;
  static void bind(engine::Binder<get_item_batcase>& b);
};

// Makes a talking pick-up that differs from its siblings only in the key. It is undefined again
// after the last use, so files that include this header do not see it.
#define MZ_TALKING(cls, key)                                   \
  class cls : public get_item_talking {                        \
   protected:                                                  \
    const char* conversation() const override { return key; } \
  };
MZ_TALKING(get_item_card, "st06_get_card")
MZ_TALKING(get_item_case, "st08_get_case")
MZ_TALKING(get_item_flower, "st07_get_flower")
MZ_TALKING(get_item_pencil, "st02_get_pencil")
MZ_TALKING(get_item_scissors, "st04_get_scissors")
MZ_TALKING(get_item_stick, "st08_get_stick")
MZ_TALKING(get_item_tool, "st04_get_tool")
#undef MZ_TALKING

class get_item_cloth_01 : public get_item_talking {
 public:
  engine::Object* cloth = nullptr;
  engine::Object* g_cloth = nullptr;
  static void bind(engine::Binder<get_item_cloth_01>& b);

 protected:
  const char* conversation() const override { return "st07_get_cloth"; }
  // Runs ahead of the conversation, so a change to either object is made before the talk starts.
  void before_talk() override;
};

class get_item_cup : public get_item_talking {
 public:
  engine::Object* cCup = nullptr;
  static void bind(engine::Binder<get_item_cup>& b);

 protected:
  const char* conversation() const override { return "st03_get_cup"; }
  // The extra object is hidden here and not through DeleteObjects, so it goes before the
  // conversation starts. The key, rope, scoop and signboard follow the same pattern.
  void before_talk() override { hide(cCup); }
};

class get_item_dish_01 : public get_item_talking {
 public:
  engine::Object* dish = nullptr;
  engine::Object* setDish = nullptr;
  static void bind(engine::Binder<get_item_dish_01>& b);

 protected:
  const char* conversation() const override { return "st07_get_dish"; }
  void before_talk() override;
};

class get_item_key : public get_item_talking {
 public:
  engine::Object* bLaundryKeyObject = nullptr;
  static void bind(engine::Binder<get_item_key>& b);

 protected:
  const char* conversation() const override { return "st02_get_key"; }
  void before_talk() override { hide(bLaundryKeyObject); }
};

// Has no conversation: it decides in ShouldTask() whether the pick-up may happen, and does work of
// its own in update().
class get_item_mushikago : public get_item_common {
 public:
  bool ShouldTask() override;
  void update() override;
};

// Overrides nothing, so it behaves exactly like the fallback script.
class get_item_pod : public get_item_common {};

class get_item_rope : public get_item_talking {
 public:
  engine::Object* dRope = nullptr;
  static void bind(engine::Binder<get_item_rope>& b);

 protected:
  const char* conversation() const override { return "st07_get_rope"; }
  void before_talk() override { hide(dRope); }
};

class get_item_scoop : public get_item_talking {
 public:
  engine::Object* fScoop = nullptr;
  static void bind(engine::Binder<get_item_scoop>& b);

 protected:
  const char* conversation() const override { return "st06_get_scoop"; }
  void before_talk() override { hide(fScoop); }
};

class get_item_signboard : public get_item_talking {
 public:
  engine::Object* hSign = nullptr;
  // Replaces the talking base's version, so before_talk() and the conversation run only if this
  // override calls them or the base.
  void OptionalTask() override;
  static void bind(engine::Binder<get_item_signboard>& b);

 protected:
  const char* conversation() const override { return "st08_get_signboard"; }
  void before_talk() override { hide(hSign); }
};

class get_item_take : public get_item_common {
 public:
  // The only thing this item changes is the decision; once it says yes, the default OptionalTask()
  // runs.
  bool ShouldTask() override;
};

class get_item_toybox : public get_item_talking {
 public:
  engine::Object* holeBox = nullptr;
  engine::Object* holeDig = nullptr;
  static void bind(engine::Binder<get_item_toybox>& b);

 protected:
  const char* conversation() const override { return "st06_get_box"; }
  void before_talk() override;
};

}  // namespace game
