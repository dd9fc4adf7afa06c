/*
 * Adds the utility script types to the engine's shared registry in a single call.
 */
#include "game/util/register.hpp"

#include "game/util/extensions.hpp"
#include "game/util/layout.hpp"

namespace game {

void register_util_types() {
  auto& r = engine::Registry::instance();
  r.add<Utilitie>();
  r.add<SafeAreaRect>();
  r.add<HintBtnFit>();
  r.add<LoadingAnimPlayer>();
}

}  // namespace game
