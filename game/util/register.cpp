#include "game/util/register.hpp"

#include "game/util/extensions.hpp"
#include "game/util/input_dialogs.hpp"
#include "game/util/layout.hpp"

namespace game {

void register_util_types() {
  auto& r = engine::Registry::instance();
  r.add<Utilitie>();
  r.add<SafeAreaRect>();
  r.add<HintBtnFit>();
  r.add<LoadingAnimPlayer>();
  r.add<SoftKeyboard>();
  r.add<DateInputDialog>();
  r.add<Confirm>();
}

}  // namespace game
