/*
 * Declares the shrine's scripts in two ways. Objects that differ only in data are a row given to a
 * shared template, so another one takes a row, an alias and a registration; the lilies have
 * behaviour of their own and are classes. yuri_p and yuri_y inherit theirs from yuri_common and
 * supply only the key of the lily they give, while yuri_w stands apart with its own rules.
 */
#pragma once
// The object scripts of area G, the shrine (神社): its screen objects (g_*), its windows (w_g_*),
// its locks and their triggers, and the lily plants of its grounds (yuri_*).
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_trigger.hpp"
#include "game/objects/lock_window_common.hpp"
#include "game/objects/talking_object.hpp"

namespace game {

namespace rows {
inline constexpr TalkRow g_offering{.name = "g_offering"};
inline constexpr TalkRow g_roof{.name = "g_roof"};
inline constexpr TalkRow g_torii{.name = "g_torii"};
inline constexpr TriggerRow g_container_inputbox{.name = "g_container_inputbox"};
inline constexpr TriggerRow g_woodbox_inputbox{.name = "g_woodbox_inputbox"};
// The condition looks outside the shrine, to the state OPEN of a_tv_inputbox. Object and state are
// plain strings the compiler cannot check, so renaming either means changing this row too.
inline constexpr LockRow w_g_container_inputbox{.name = "w_g_container_inputbox",
                                                .condition_object = "a_tv_inputbox",
                                                .condition_state = "OPEN",
                                                .wheels = 10,
                                                .look = LockLook::open_type,
                                                .area = item_common::WinType::G,
                                                .parent = "w_g_container"};
// Gives no wheel count, so the default in LockRow applies, unlike the container's ten.
inline constexpr LockRow w_g_woodbox_inputbox{.name = "w_g_woodbox_inputbox",
                                              .condition_object = "item_suika_net",
                                              .condition_state = "USED",
                                              .look = LockLook::open_type,
                                              .area = item_common::WinType::G,
                                              .parent = "w_g_woodbox"};
}  // namespace rows

using g_offering = talking_object_of<rows::g_offering>;
using g_roof = talking_object_of<rows::g_roof>;
using g_torii = talking_object_of<rows::g_torii>;
using g_container_inputbox = lock_trigger_of<rows::g_container_inputbox>;
using g_woodbox_inputbox = lock_trigger_of<rows::g_woodbox_inputbox>;
using w_g_container_inputbox = lock_window_of<rows::w_g_container_inputbox>;
using w_g_woodbox_inputbox = lock_window_of<rows::w_g_woodbox_inputbox>;

// A lily plant that blooms from stage 10 on; the cutter cuts a lily and stays in the inventory.
class yuri_common : public w_item_use_common {
 public:
  MZ_SCRIPT(yuri_common, w_item_use_common);
  // Bound under this name; index 0 is the picture in bloom, index 1 the one shown before stage 10.
  std::vector<std::string> Sprites;
  std::string TargetItemName() override { return "item_flowercutter"; }
  void Select() override;
  void NotSelect() override;
  bool ShouldExec(const std::string&) override;
  void InitTask(const std::string& stat) override;
  static void bind(engine::Binder<yuri_common>& b);

 protected:
  // Names both the item a cut hands over and the item whose held or used state hides the plant, so
  // each plant needs a key of its own.
  virtual std::string YuriItemKey() const = 0;
  bool blooming();
};

class yuri_p : public yuri_common {
 public:
  MZ_SCRIPT(yuri_p, yuri_common);
 protected:
  std::string YuriItemKey() const override { return "item_yuri2"; }
};

class yuri_y : public yuri_common {
 public:
  MZ_SCRIPT(yuri_y, yuri_common);
 protected:
  std::string YuriItemKey() const override { return "item_yuri3"; }
};

// Not a yuri_common: cutting does not wait for stage 10, and having the lily changes the screen
// without deactivating this object.
class yuri_w : public w_item_use_common {
 public:
  MZ_SCRIPT(yuri_w, w_item_use_common);
  std::string TargetItemName() override { return "item_flowercutter"; }
  void Select() override;
  void NotSelect() override;
  bool ShouldExec(const std::string&) override;
  void InitTask(const std::string& stat) override;
};

// Registers the scripts of this file.
void register_area_g(engine::Registry& r);

}  // namespace game
