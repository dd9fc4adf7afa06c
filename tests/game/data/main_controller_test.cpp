// MainController's sound shortcuts ask the sound manager for their effect, by name as buttons
// call them.
#include "support/engine_fixture.hpp"

#include "engine/core/singleton.hpp"
#include "game/data/boot.hpp"
#include "game/sound/sound_manager.hpp"

using namespace engine;

namespace {

class MainControllerTest : public testing_support::EngineFixture {};

TEST_F(MainControllerTest, SoundShortcutsQueueTheirEffects) {
  // Both singletons are reset before either pointer is taken, so mc and sm refer to the instances
  // this test works with.
  Singleton<game::MainController>::reset();
  Singleton<game::SoundManager>::reset();
  auto* mc = game::MainController::Instance();
  auto* sm = game::SoundManager::Instance();
  const std::pair<const char*, const char*> table[] = {
      {"PlaySE_UI_btn", "up"},           {"PlaySE_mokuzai_btn", "hako_open2"}, {"PlaySE_mokuzai_open", "hako_open"},
      {"PlaySE_panel_btn", "pura_btn"},  {"PlaySE_tetu_btn", "pura_btn"},      {"PlaySE_Move_btn", "move"},
      {"PlaySE_UI_keybord", "keyboard1"}, {"PlaySE_UI_faild", "stage10_err"},
  };
  for (auto& [method, clip] : table) {
    SCOPED_TRACE(method);
    // Emptied before the next call, so a size of 1 afterwards shows that this shortcut alone
    // queued one effect.
    sm->seRequestQueue.clear();
    ASSERT_TRUE(call(mc, method).ok);
    // An ASSERT, because front() on an empty queue would be undefined.
    ASSERT_EQ(sm->seRequestQueue.size(), 1u);
    EXPECT_EQ(sm->seRequestQueue.front(), clip);
  }
}

}  // namespace
