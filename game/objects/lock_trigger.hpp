#pragma once
// Lock triggers: the objects named like a lock's row ("a_hasamicase_inputbox") that open the
// lock's window when tapped; once the lock is open a tap only answers with a sound and a small
// shake. Before the step that tells the lock's clue (the row's `clue_object` reaching
// `clue_state`) the window still opens, after the row's `early_line`: the lock itself will not
// open before then (its precondition). Each reads its own row (its script name). A trigger is a
// row of data (TriggerRow) in the file of its area; the few that do more are small classes
// beside it.
#include "game/objects/item_common.hpp"

#include <string_view>

namespace game {

class lock_trigger : public item_common {
 public:
  void InitTask(const std::string&) override {}
  bool CheckExec() override;

 protected:
  bool is_open();
  virtual const struct TriggerRow* trigger_row() const { return nullptr; }
};

struct TriggerRow {
  std::string_view name;              // the lock's row, which is the script's name
  std::string_view clue_object = "";  // the step that tells the clue: this object's state word ...
  std::string_view clue_state = "";   // ... becomes this
  std::string_view early_line = "";   // said on a tap before that
};

template <const TriggerRow& R>
class lock_trigger_of final : public lock_trigger {
 public:
  using script_self = lock_trigger_of;
  using script_base = item_common;
  static constexpr std::string_view script_name() { return R.name; }

 protected:
  const TriggerRow* trigger_row() const override { return &R; }
};

}  // namespace game
