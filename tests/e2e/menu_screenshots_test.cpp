// Pictures of the menu's windows and the input dialogs for looking at: the soft keyboard with
// typed kana and a composition, the date dial, the confirmation, the LINE window, the consent
// page and the result window's stage number. Written only when MZ_SHOT_DIR names a folder.
#include "support/stage_scene.hpp"

#include "engine/core/scene.hpp"
#include "engine/platform/runner.hpp"
#include "engine/ui/keys.hpp"
#include "game/util/input_dialogs.hpp"

#include <cstdlib>
#include <filesystem>

namespace stage_testing {
namespace {

class MenuScreenshots : public StageScene {
 protected:
  void shot(const std::string& name) {
    engine::capture_screenshot(dir / (name + ".png"));
    ASSERT_TRUE(engine::capture_screenshot(dir / (name + ".png"))) << name;
  }
  std::filesystem::path dir;
};

TEST_F(MenuScreenshots, DialogsAndWindows) {
  const char* out = std::getenv("MZ_SHOT_DIR");
  if (!out || !*out) GTEST_SKIP() << "set MZ_SHOT_DIR to write the pictures";
  dir = out;
  std::filesystem::create_directories(dir);
  engine::KeyInput::instance().reset();
  start_stage(2);

  auto* kb = gc()->softKeyboard;
  kb->ShowKeyboard("おばあちゃんの あいことばは？", "なつやすみ", [] {}, [] {});
  frames(1);
  for (int i : {8, 17}) kb->inputKeyList[size_t(i)]->click();  // な、わ
  engine::KeyInput::instance().text("つ");
  engine::KeyInput::instance().compose("やすm");
  frames(1);
  shot("keyboard_typed");
  kb->CancelKeyboard();

  auto* dial = find("/Canvas/DateInputDialog")->get_component<game::DateInputDialog>();
  dial->Show();
  frames(1);
  engine::KeyInput::instance().text("081");
  frames(2);
  shot("date_dial");
  dial->Hide();

  find("/Canvas/Confirm")->set_active(true);
  frames(1);
  shot("confirm");
  find("/Canvas/Confirm")->set_active(false);

  gc()->MenuWindowShow();
  frames(1);
  find("/Canvas/MenuWindow/Card/LineBtn")->get_component<engine::Button>()->click();
  frames(1);
  shot("menu_line");
  gc()->MenuWindowClose();

  engine::Object* optin = engine::SceneManager::instance().instantiate("OptinTutorial", find("/Canvas"));
  ASSERT_NE(optin, nullptr);
  advance(1.f);
  shot("optin_tutorial");
  optin->destroy();
  frames(1);

  gc()->StageNo = 12;
  gc()->OnStageClearEvent();
  advance(7.f);
  find("/Canvas/ResultWindow/tassei")->get_component<engine::Button>()->click();
  advance(0.3f);
  shot("result_stagenum");
  engine::release_offscreen();
  engine::KeyInput::instance().reset();
}

}  // namespace
}  // namespace stage_testing
