/*
 * Sets up the title screen from the saved ending preference and sends the player on from it. start
 * chooses the music and background and makes RestoreView close itself on a tap. GameStart and
 * LoadGame both leave through one helper, which plays the bell, fades the music, hides the buttons
 * and then asks FadeManager for the next scene.
 */
#include "game/scenes/title.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/util/by_name.hpp"

namespace game {

namespace {
void hide(engine::Object* o) {
  if (engine::alive(o)) o->set_active(false);
}
}  // namespace

void Title::start() {
  hide(RestoreBtn);
  if (engine::alive(RestoreView)) {
    auto* b = RestoreView->get_component<engine::Button>();
    // The scene may give the view no button of its own; one is added so that a tap on it can close
    // it.
    if (!b) b = RestoreView->add_component<engine::Button>();
    b->on_click.once({this, "RestoreView"}, [this] { RestoreViewHide(); });
  }
  if (engine::Prefs::instance().get_string("ENDING") == "CLEAR") {
    // The music and background follow the preference, not this flag, which this script only logs
    // and exposes as a property.
    isClear = true;
    SoundManager::Instance()->playBGM("semi_end");
    if (engine::alive(clearbg)) clearbg->set_active(true);
  } else {
    SoundManager::Instance()->playBGM("semi_1");
  }
}

void Title::RestoreViewHide() { hide(RestoreView); }

void Title::leave(const char* scene) {
  SoundManager::Instance()->playSE("bell");
  SoundManager::Instance()->stopFadeBGM(1);
  // Hiding the buttons also keeps a second tap from starting a second load.
  hide(StartBtn);
  hide(StageSelectBtn);
  hide(PrivacyBtn);
  hide(logo);
  FadeManager::Instance()->LoadScene(scene, 2);
}

void Title::GameStart() {
  engine::log::info("game", "isClear === {}", isClear);
  // The flag of stage 1 is only logged and does not change where the game goes; without a query
  // manager 0 is logged.
  engine::log::info("game", "GetStageClearFlg === {}", querymanager ? querymanager->GetStageClearFlg(1) : 0);
  // The opening plays every time, also after stage 1 has been cleared.
  leave(scene_names::Opening);
}

void Title::LoadGame() { leave(scene_names::StageSelect); }

void Title::PrivacyShow() { call_service("Utilitie", "privacy_open"); }

void Title::LineWindowOpen() {
  if (engine::alive(LineWindow)) LineWindow->set_active(true);
}

void Title::bind(engine::Binder<Title>& b) {
  b.ref<&Title::StartBtn>("StartBtn")
      .ref<&Title::StageSelectBtn>("StageSelectBtn")
      .ref<&Title::PrivacyBtn>("PrivacyBtn")
      .ref<&Title::LineWindow>("LineWindow")
      .ref<&Title::logo>("logo")
      .ref<&Title::clearbg>("clearbg")
      .ref<&Title::RestoreView>("RestoreView")
      .ref<&Title::RestoreBtn>("RestoreBtn")
      .ref<&Title::querymanager>("querymanager")
      .method<&Title::GameStart>("GameStart")
      .method<&Title::LoadGame>("LoadGame")
      .method<&Title::PrivacyShow>("PrivacyShow")
      .method<&Title::LineWindowOpen>("LineWindowOpen")
      .property<&Title::isClear>("isClear");
}

}  // namespace game
