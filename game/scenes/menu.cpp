/*
 * Wires the menu window's buttons to scene changes, sub-windows and the sound switch. The handlers
 * are attached once when the menu wakes, while each enabling resets the sub-windows and redraws
 * the sound buttons from the stored setting. Scene changes go through FadeManager, and banner
 * calls go by name, with each sub-window hiding the banner on opening and restoring it on closing.
 * The sound manager and FadeManager are used without a check, so both must exist before a button
 * is tapped.
 */
#include "game/scenes/menu.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/app_settings.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/scenes/tutorial.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/util/by_name.hpp"

namespace game {

namespace {
constexpr const char* kMuteSetting = "MUTESETTING";
void ui_sound() { SoundManager::Instance()->playSE("up"); }
void rect_banner(const char* op) { call_service("AdBanner", op); }
// Buttons that are unbound or already destroyed are passed over, so callers can list them all
// without checking.
void non_interactable(std::initializer_list<engine::Button*> buttons) {
  for (auto* b : buttons)
    if (engine::alive(b)) b->interactable = false;
}
// Gives null both when no descendant has the name and when the one found carries no Button.
engine::Button* button_at(engine::Object& root, const char* name) {
  engine::Object* o = root.find_descendant(name);
  return o ? o->get_component<engine::Button>() : nullptr;
}
}  // namespace

// A missing entry reads as "OFF", so sound is on by default; any stored value other than "OFF"
// counts as muted.
bool SoundMuted() { return engine::Prefs::instance().get_string(kMuteSetting, "OFF") != "OFF"; }

bool ToggleSoundSetting() {
  auto& prefs = engine::Prefs::instance();
  // With nothing stored, the first call mutes, stores "ON" and returns true; the second unmutes,
  // stores "OFF" and returns false.
  const bool mute = prefs.get_string(kMuteSetting, "OFF") == "OFF";
  if (mute) {
    engine::log::info("game", "サウンドをミュート");
    SoundManager::Instance()->MuteOn();
    prefs.set_string(kMuteSetting, "ON");
  } else {
    engine::log::info("game", "サウンドをミュートを解除");
    SoundManager::Instance()->MuteOff();
    prefs.set_string(kMuteSetting, "OFF");
  }
  prefs.save();
  return mute;
}

// A missing button is logged and skipped, so the rest of the menu still works. The tag, together
// with this, forms the handler's key, so each handler on one button needs its own tag.
void Menu::wire(engine::Button* b, const char* tag, std::function<void()> fn) {
  if (!b) {
    engine::log::warn("game", "Menu on {}: no button for {}", obj().path(), tag);
    return;
  }
  b->on_click.once({this, tag}, std::move(fn));
}

void Menu::awake() {
  // Wired as soon as the menu first shows, so that a tap in that very frame finds its handler.
  if (wired_) return;
  wired_ = true;
  // Looked up by absolute path, so moving or renaming these objects in the scene breaks the link.
  // Handlers check gameController before using it, since the search may fail.
  if (engine::Object* c = engine::SceneManager::instance().find_any("/Controller/GameController"))
    gameController = c->get_component<GameController>();
  if (!gameController) engine::log::warn("game", "Menu: no game controller at /Controller/GameController");
  if (!querymanager)
    if (engine::Object* q = engine::SceneManager::instance().find_any("/Controller/QueryManager"))
      querymanager = q->get_component<QueryManagerScript>();
  if (!SoundonBtn) SoundonBtn = button_at(obj(), "SoundonBtn");
  if (!SoundoffBtn) SoundoffBtn = button_at(obj(), "SoundoffBtn");

  wire(SoundonBtn, "SoundonBtn", [this] { SoundKirikae(); });
  wire(SoundoffBtn, "SoundoffBtn", [this] { SoundKirikae(); });
  wire(TitleBtn, "TitleBtn", [this] {
    // The first tap wins: the buttons that leave the stage are switched off before the load.
    non_interactable({TitleBtn, RetryBtn, HintBtn});
    FadeManager::Instance()->LoadScene(scene_names::Title, 1);
    rect_banner("RectBannerHide");
    ui_sound();
  });
  wire(HintBtn, "HintBtn", [this] {
    if (gameController) gameController->HintWindowShow();
    ui_sound();
  });
  wire(RetryBtn, "RetryBtn", [] {
    ui_sound();
    rect_banner("RectBannerHide");
    // The chosen stage stays in StageManager: the scene starts the same stage from its beginning.
    FadeManager::Instance()->LoadScene(scene_names::Game, 1);
  });
  wire(StageselectBtn, "StageselectBtn", [] {
    ui_sound();
    rect_banner("RectBannerHide");
    FadeManager::Instance()->LoadScene(scene_names::StageSelect, 1);
  });
  // MenuClose runs as well as the controller's own closing, so the window also goes away when
  // there is no controller.
  wire(CloseBtn, "CloseBtn", [this] {
    if (gameController) gameController->MenuWindowClose();
    MenuClose();
  });
  // Only blocks further taps on the two answers; the reload itself is in RetryBtn's handler.
  wire(RetryOK, "RetryOK", [this] { non_interactable({RetryOK, RetryNG}); });
  wire(RetryNG, "RetryNG", [this] {
    if (engine::alive(HajimekaraWindow)) HajimekaraWindow->set_active(false);
    // Brings back the banner that HajimekaraWindowShow hid.
    rect_banner("RectBannerShow");
    ui_sound();
  });
  wire(GameBtn, "GameBtn", [] {
    // The result's found flag is false when the call by name reached nothing; that is logged and
    // the tap has no other effect.
    if (!call_service("Utilitie", "open_url", {AppSettings::current().DEVELOPPER_ANDROID_URL}).found)
      engine::log::info("game", "Menu: no way to open the developer page here");
  });
  if (GameBtn) GameBtn->obj().set_active(false);  // not offered in this game
  // Its counterpart is LineWindowClose, which hides the window and shows the banner again.
  wire(LineBtn, "LineBtn", [this] {
    if (engine::alive(LineWindow)) LineWindow->set_active(true);
    rect_banner("RectBannerHide");
    ui_sound();
  });
  wire(ThutorialBtn, "ThutorialBtn", [this] { TutotialShow(); });
}

void Menu::on_enable() {
  // A menu opened again starts from its own page, not from a confirmation left open.
  if (engine::alive(HajimekaraWindow)) HajimekaraWindow->set_active(false);
  if (engine::alive(LineWindow)) LineWindow->set_active(false);
  if (!SoundonBtn) SoundonBtn = button_at(obj(), "SoundonBtn");
  if (!SoundoffBtn) SoundoffBtn = button_at(obj(), "SoundoffBtn");
  // Read again at each opening, because ToggleSoundSetting can also be called from outside the
  // menu while it is closed.
  show_sound_state();
}

void Menu::show_sound_state() {
  // The switch shows the state the sound is in now: on (speaker) or muted (crossed speaker).
  const bool muted = SoundMuted();
  // The two buttons are set to opposite states, so one switch is visible at a time.
  if (SoundonBtn) SoundonBtn->obj().set_active(!muted);
  if (SoundoffBtn) SoundoffBtn->obj().set_active(muted);
}

void Menu::MenuShow() { obj().set_active(true); }
void Menu::MenuClose() { obj().set_active(false); }

// Serves both sound buttons: each tap flips the stored setting, then the display is refreshed from
// it, which swaps the visible button.
void Menu::SoundKirikae() {
  ToggleSoundSetting();
  show_sound_state();
}

// The overlay is created before the menu goes. Closing goes through the controller if there is
// one, so that its own closing work is done too.
void Menu::TutotialShow() {
  MakeTutorialOverlay();
  if (gameController) gameController->MenuWindowClose();
  else MenuClose();
}

void Menu::HajimekaraWindowShow() {
  ui_sound();
  if (engine::alive(HajimekaraWindow)) HajimekaraWindow->set_active(true);
  rect_banner("RectBannerHide");
}

// Reached by name from the scene rather than through wire, as are HajimekaraWindowShow and
// LineLinkOpen; renaming one means changing its string in bind.
void Menu::LineWindowClose() {
  if (engine::alive(LineWindow)) LineWindow->set_active(false);
  rect_banner("RectBannerShow");
  ui_sound();
}

void Menu::LineLinkOpen() {
  ui_sound();
  if (!call_service("Utilitie", "line_open").found)
    engine::log::info("game", "LineWindow: the messenger link is not available in this build yet");
}

// The controller, the query manager and the two sound buttons are not listed, because awake finds
// them itself.
void Menu::bind(engine::Binder<Menu>& b) {
  b.ref<&Menu::TitleBtn>("TitleBtn")
      .ref<&Menu::RetryBtn>("RetryBtn")
      .ref<&Menu::HintBtn>("HintBtn")
      .ref<&Menu::CloseBtn>("CloseBtn")
      .ref<&Menu::GameBtn>("GameBtn")
      .ref<&Menu::LineBtn>("LineBtn")
      .ref<&Menu::ThutorialBtn>("ThutorialBtn")
      .ref<&Menu::StageselectBtn>("StageselectBtn")
      .ref<&Menu::HajimekaraWindow>("HajimekaraWindow")
      .ref<&Menu::RetryOK>("RetryOK")
      .ref<&Menu::RetryNG>("RetryNG")
      .ref<&Menu::LineWindow>("LineWindow")
      .method<&Menu::MenuShow>("MenuShow")
      .method<&Menu::MenuClose>("MenuClose")
      .method<&Menu::TutotialShow>("TutotialShow")
      .method<&Menu::SoundKirikae>("SoundKirikae")
      .method<&Menu::HajimekaraWindowShow>("HajimekaraWindowShow")
      .method<&Menu::LineWindowClose>("LineWindowClose")
      .method<&Menu::LineLinkOpen>("LineLinkOpen");
}

}  // namespace game
