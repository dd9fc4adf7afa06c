/*
 * Declares the pick-ups in three shapes. Rows of data become types through get_item_talks;
 * subclasses of get_item_talking supply a conversation key and mostly hide or swap scene objects
 * in before_talk; direct subclasses of get_item_common change whether the pick-up may happen or
 * what follows it. The object pointers start null, are filled through bind or a lookup, and are
 * not owned here.
 */
#pragma once
// The pick-up scripts get_item_* (given by the area scripts to the objects of action "Get" named
// after them) and the loupe, picked up from its close-up. Pick-ups whose extra is only a
// conversation are rows (PickupTalkRow).
#include "game/objects/get_item_common.hpp"
#include "game/objects/item_common.hpp"

namespace game {

namespace rows {
// The rows sit in their own namespace because the aliases below reuse the same names. As inline
// constexpr objects they have a single definition across all the files that include this header.
inline constexpr PickupTalkRow get_item_card{.name = "get_item_card", .conversation = "st06_get_card"};
inline constexpr PickupTalkRow get_item_case{.name = "get_item_case", .conversation = "st08_get_case"};
inline constexpr PickupTalkRow get_item_flower{.name = "get_item_flower", .conversation = "st07_get_flower"};
inline constexpr PickupTalkRow get_item_pencil{.name = "get_item_pencil", .conversation = "st02_get_pencil"};
inline constexpr PickupTalkRow get_item_scissors{.name = "get_item_scissors",
                                                 .conversation = "st04_get_scissors"};
inline constexpr PickupTalkRow get_item_stick{.name = "get_item_stick", .conversation = "st08_get_stick"};
inline constexpr PickupTalkRow get_item_tool{.name = "get_item_tool", .conversation = "st04_get_tool"};
}  // namespace rows

using get_item_card = get_item_talks<rows::get_item_card>;
using get_item_case = get_item_talks<rows::get_item_case>;
using get_item_flower = get_item_talks<rows::get_item_flower>;
using get_item_pencil = get_item_talks<rows::get_item_pencil>;
using get_item_scissors = get_item_talks<rows::get_item_scissors>;
using get_item_stick = get_item_talks<rows::get_item_stick>;
using get_item_tool = get_item_talks<rows::get_item_tool>;

// Works in two stages: the tap goes through CheckExec, and GetLoupe, bound by name so that it can
// be called from outside, gives the item later.
class get_item_loupe : public item_common {
 public:
  MZ_SCRIPT(get_item_loupe, item_common);
  // The object that GetLoupe switches off once the loupe is taken.
  engine::Object* loupe = nullptr;
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  void GetLoupe();
  static void bind(engine::Binder<get_item_loupe>& b);
};

// Records the pick-up in a stage flag as well as speaking, which a PickupTalkRow with only a name
// and a conversation could not express.
class get_item_ball : public get_item_common {
 public:
  MZ_SCRIPT(get_item_ball, get_item_common);
  void OptionalTask() override;
};

// Tied to the bat case: once the common step has run, item_batcase goes to UseDependItem.
class get_item_bat : public get_item_common {
 public:
  MZ_SCRIPT(get_item_bat, get_item_common);
  void OptionalTask() override;
};

// Taking the case makes another object appear, so its visibility has to be restored in start as
// well as set at pick-up.
class get_item_batcase : public get_item_common {
 public:
  MZ_SCRIPT(get_item_batcase, get_item_common);
  // Bound by name, but start assigns it again from the screen D lookup.
  engine::Object* BatCaseObj = nullptr;
  void start() override;
  void OptionalTask() override;
  static void bind(engine::Binder<get_item_batcase>& b);
};

class get_item_cloth_01 : public get_item_talking {
 public:
  // The script base is get_item_common although the C++ base is get_item_talking; the talking
  // layer is not among the registered family bases, so the script chain skips it. The other
  // talking classes below do the same.
  MZ_SCRIPT(get_item_cloth_01, get_item_common);
  // Two separate objects stand for the cloth, and before_talk hides both so that neither stays
  // behind.
  engine::Object* cloth = nullptr;
  engine::Object* g_cloth = nullptr;
  static void bind(engine::Binder<get_item_cloth_01>& b);

 protected:
  std::string conversation() const override { return "st07_get_cloth"; }
  void before_talk() override;
};

class get_item_cup : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_cup, get_item_common);
  // May stay unbound: before_talk then looks for the child "c_cup" under the poster on screen C.
  engine::Object* cCup = nullptr;
  static void bind(engine::Binder<get_item_cup>& b);

 protected:
  std::string conversation() const override { return "st03_get_cup"; }
  // The cups shown below the poster on the steps go with them (the poster's own child when the
  // scene names no other).
  void before_talk() override;

 public:
  // In stage 3 the cups are the caretaker's: they are taken once he has asked for them (after the
  // watchword); before, the children leave them.
  bool ShouldTask() override;
};

// Swaps one object for another: dish disappears and setDish appears in the same step, before the
// conversation.
class get_item_dish_01 : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_dish_01, get_item_common);
  engine::Object* dish = nullptr;
  engine::Object* setDish = nullptr;
  static void bind(engine::Binder<get_item_dish_01>& b);

 protected:
  std::string conversation() const override { return "st07_get_dish"; }
  void before_talk() override;
};

class get_item_key : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_key, get_item_common);
  // The scene's key, hidden in before_talk so that it is gone by the time the line is spoken.
  engine::Object* bLaundryKeyObject = nullptr;
  static void bind(engine::Binder<get_item_key>& b);

 protected:
  std::string conversation() const override { return "st02_get_key"; }
  void before_talk() override { hide(bLaundryKeyObject); }
};

// Guarded by a lock: ShouldTask and update read the same state, c_mushikago_inputbox, so the look
// of the object and the answer to a tap agree.
class get_item_mushikago : public get_item_common {
 public:
  MZ_SCRIPT(get_item_mushikago, get_item_common);
  bool ShouldTask() override;
  void update() override;
};

// Adds nothing to the common pick-up; the class exists to give the object a script name of its
// own.
class get_item_pod : public get_item_common {
 public:
  MZ_SCRIPT(get_item_pod, get_item_common);
};

class get_item_rope : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_rope, get_item_common);
  engine::Object* dRope = nullptr;
  static void bind(engine::Binder<get_item_rope>& b);

 protected:
  std::string conversation() const override { return "st07_get_rope"; }
  void before_talk() override { hide(dRope); }
};

class get_item_scoop : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_scoop, get_item_common);
  engine::Object* fScoop = nullptr;
  static void bind(engine::Binder<get_item_scoop>& b);

 protected:
  std::string conversation() const override { return "st06_get_scoop"; }
  void before_talk() override { hide(fScoop); }
};

// The one talking pick-up here that also overrides OptionalTask, in order to run the common step
// ahead of the talking one.
class get_item_signboard : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_signboard, get_item_common);
  engine::Object* hSign = nullptr;
  void OptionalTask() override;
  static void bind(engine::Binder<get_item_signboard>& b);

 protected:
  std::string conversation() const override { return "st08_get_signboard"; }
  void before_talk() override { hide(hSign); }
};

// Changes only the condition: the common pick-up runs once d_keisandoriru_inputbox reads OPEN.
class get_item_take : public get_item_common {
 public:
  MZ_SCRIPT(get_item_take, get_item_common);
  bool ShouldTask() override;
};

class get_item_toybox : public get_item_talking {
 public:
  MZ_SCRIPT(get_item_toybox, get_item_common);
  // The box seen in the hole, hidden at pick-up while holeDig, the hole without it, is shown.
  engine::Object* holeBox = nullptr;
  engine::Object* holeDig = nullptr;
  static void bind(engine::Binder<get_item_toybox>& b);

 protected:
  std::string conversation() const override { return "st06_get_box"; }
  void before_talk() override;
};

// Registers the scripts of this file.
void register_pickups(engine::Registry& r);

}  // namespace game
