// Pictures of the stage scene for looking at: every screen, an open up window, the item
// close-up, the chapter card and the result. Written only when MZ_SHOT_DIR names a folder.
#include "support/stage_scene.hpp"

#include "engine/platform/runner.hpp"
#include "game/scenes/stage_manager.hpp"

#include <cstdlib>
#include <filesystem>

namespace stage_testing {
namespace {

class StageScreenshots : public StageScene {
 protected:
  void shot(const std::string& name) {
    // The offscreen renderer draws only when asked: a first draw at a new size stretches what
    // it had, the second is sharp.
    engine::capture_screenshot(dir / (name + ".png"));
    ASSERT_TRUE(engine::capture_screenshot(dir / (name + ".png"))) << name;
  }
  std::filesystem::path dir;
};

TEST_F(StageScreenshots, EveryScreenAWindowAndTheCloseUp) {
  const char* out = std::getenv("MZ_SHOT_DIR");
  if (!out || !*out) GTEST_SKIP() << "set MZ_SHOT_DIR to write the pictures";
  dir = out;
  std::filesystem::create_directories(dir);
  game::StageManager::Instance()->stageno = 2;
  ASSERT_TRUE(load("Game"));
  advance(0.5f);
  shot("chapter");
  advance(4.f);
  for (auto& rule : sc()->screenRules) {
    go(rule.section, rule.row);
    advance(0.6f);
    shot("screen_" + rule.screen);
  }
  go(0, 0);
  ASSERT_TRUE(tap("/Canvas/Screen/Viewport/Content/A/a_senpuki"));
  advance(0.6f);
  shot("upwindow_a_senpuki");
  uw()->pop();
  go(1, 0);
  ASSERT_TRUE(tap("/Canvas/Screen/Viewport/Content/B/b_kibako_inputbox"));
  advance(0.6f);
  shot("upwindow_b_kibako");
  ASSERT_TRUE(tap(std::string(kUpWindow) + "/Show/w_b_kibako_inputbox/item_cable"));
  advance(0.6f);
  shot("closeup_item_cable");
  gc()->OnStageClearEvent();
  advance(7.f);
  shot("result_tassei");
  ASSERT_TRUE(tap("/Canvas/ResultWindow/tassei"));
  advance(0.3f);
  shot("result");
  engine::release_offscreen();
}

}  // namespace
}  // namespace stage_testing
