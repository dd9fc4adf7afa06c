#pragma once
// Lock triggers: the objects named like a lock's row ("a_hasamicase_inputbox") that open the
// lock's window when tapped, and do nothing at all once the lock is open. Each class reads its
// own row (its class name). d_batcase_inputbox opens its window over the item close-up itself;
// c_koya is the reverse: its own window opens once the hut's lock is open, the lock before.
#include "game/objects/item_common.hpp"

namespace game {

class lock_trigger : public item_common {
 public:
  void InitTask(const std::string&) override {}
  bool CheckExec() override;

 protected:
  bool is_open();
};

#define MZ_LOCK_TRIGGER(name) \
  class name : public lock_trigger {};
MZ_LOCK_TRIGGER(a_hasamicase_inputbox)
MZ_LOCK_TRIGGER(a_hurinbox_inputbox)
MZ_LOCK_TRIGGER(a_tunacan_inputbox)
MZ_LOCK_TRIGGER(b_monooki_inputbox)
MZ_LOCK_TRIGGER(b_monooki2_inputbox)
MZ_LOCK_TRIGGER(b_toolbox_inputbox)
MZ_LOCK_TRIGGER(d_benchbox_inputbox)
MZ_LOCK_TRIGGER(d_kinchaku_inputbox)
MZ_LOCK_TRIGGER(d_koribox_inputbox)
MZ_LOCK_TRIGGER(e_lostitembox_inputbox)
MZ_LOCK_TRIGGER(e_repairbox_inputbox)
MZ_LOCK_TRIGGER(e_switchboard_inputbox)
MZ_LOCK_TRIGGER(g_container_inputbox)
MZ_LOCK_TRIGGER(g_woodbox_inputbox)
MZ_LOCK_TRIGGER(a_kibako_inputbox)
#undef MZ_LOCK_TRIGGER

class d_batcase_inputbox : public lock_trigger {
 public:
  bool CheckExec() override;
};

class c_koya : public item_common {
 public:
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
};

}  // namespace game
