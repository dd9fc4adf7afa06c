#include "game/stage/register.hpp"

#include "game/stage/abcdefg.hpp"
#include "game/stage/areas.hpp"
#include "game/stage/game.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

void register_stage_types() {
  auto& r = engine::Registry::instance();
  r.add<Game>("Game");
  r.add<ProviderInstaller>("ProviderInstaller");
  r.add<StartBlocker>("StartBlocker");
  r.add<GameController>("GameController");
  r.add<Bloker>("Bloker");
  r.add<UIHeader>("UIHeader");
  r.add<ScreenController>("ScreenController");
  r.add<UpwinController>("UpwinController");
  r.add<SplitHidden>("SplitHidden");
  r.add<ItemController>("ItemController");
  r.add<QueryManagerScript>("QueryManager");
  r.add<ABCDEFG>("ABCDEFG");
  r.add<UpitemController, ABCDEFG>("UpitemController");
  r.add<A, ABCDEFG>("A");
  r.add<B, ABCDEFG>("B");
  r.add<C, ABCDEFG>("C");
  r.add<D, ABCDEFG>("D");
  r.add<E, ABCDEFG>("E");
  r.add<F, ABCDEFG>("F");
  r.add<G, ABCDEFG>("G");
  r.add<H, ABCDEFG>("H");
}

}  // namespace game
