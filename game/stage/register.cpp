/*
 * Adds the stage scene's component types to the engine's shared registry through a single
 * function.
 */
#include "game/stage/register.hpp"

#include "game/stage/abcdefg.hpp"
#include "game/stage/areas.hpp"
#include "game/stage/game.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

// A scene that names one of these types has to be loaded after this call, and a new stage script
// needs its own add line here as well as its include above.
void register_stage_types() {
  auto& r = engine::Registry::instance();
  r.add<Game>();
  r.add<ProviderInstaller>();
  r.add<StartBlocker>();
  r.add<GameController>();
  r.add<Bloker>();
  r.add<UIHeader>();
  r.add<ScreenController>();
  r.add<UpwinController>();
  r.add<SplitHidden>();
  r.add<ItemController>();
  r.add<QueryManagerScript>();
  r.add<StageServices>();
  r.add<ABCDEFG>();
  r.add<UpitemController>();
  r.add<A>();
  r.add<B>();
  r.add<C>();
  r.add<D>();
  r.add<E>();
  r.add<F>();
  r.add<G>();
  r.add<H>();
}

}  // namespace game
