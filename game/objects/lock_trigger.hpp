#pragma once
// Lock triggers: the objects named like a lock's row ("a_hasamicase_inputbox") that open the
// lock's window when tapped, and do nothing at all once the lock is open. Each reads its own
// row (its script name). A trigger is a row of data (TriggerRow) in the file of its area; the
// few that do more are small classes beside it.
#include "game/objects/item_common.hpp"

#include <string_view>

namespace game {

class lock_trigger : public item_common {
 public:
  void InitTask(const std::string&) override {}
  bool CheckExec() override;

 protected:
  bool is_open();
};

struct TriggerRow {
  std::string_view name;  // the lock's row, which is the script's name
};

template <const TriggerRow& R>
class lock_trigger_of final : public lock_trigger {
 public:
  using script_self = lock_trigger_of;
  using script_base = item_common;
  static constexpr std::string_view script_name() { return R.name; }
};

}  // namespace game
