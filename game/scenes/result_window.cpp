/*
 * Finds the game controller by its fixed scene path and talks to it only through StageResult.
 * ResultButton does the shared work of wiring and guarding a button, and its subclasses supply
 * just the call to make. Stagenum asks the controller for the cleared stage each time it is
 * enabled and swaps its own image to match.
 */
#include "game/scenes/result_window.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"
#include "game/sound/sound_manager.hpp"

namespace game {

namespace {
constexpr const char* kControllerPath = "/Controller/GameController";

// The game controller's StageResult side, or null.
StageResult* game_controller() {
  engine::Object* o = engine::SceneManager::instance().find_any(kControllerPath);
  if (o)
    for (auto& c : o->components())
      if (auto* r = dynamic_cast<StageResult*>(c.get()); r && engine::alive(c.get())) return r;
  return nullptr;
}
}  // namespace

void ResultButton::start() {
  gameController = game_controller();
  if (!gameController)
    engine::log::warn("game", "{} on {}: no game controller (StageResult) at {}", type_name(), obj().path(), kControllerPath);
  if (!myBtn) myBtn = obj().get_component<engine::Button>();
  if (!myBtn) {
    engine::log::warn("game", "{} on {}: no button to wire", type_name(), obj().path());
    return;
  }
  myBtn->on_click.once({this, "OnTap"}, [this] { OnTap(); });
}

void ResultButton::OnTap() {
  if (!myBtn || !myBtn->interactable) return;
  SoundManager::Instance()->playSE("up");
  myBtn->interactable = false;
  // Looked up anew at the tap, so that a controller made or replaced after start is the one
  // called.
  if ((gameController = game_controller())) call(*gameController);
}

void Nextbtn::bind(engine::Binder<Nextbtn>& b) { b.ref<&Nextbtn::myBtn>("myBtn"); }
void Titlebtn::bind(engine::Binder<Titlebtn>& b) { b.ref<&Titlebtn::myBtn>("myBtn"); }

void Stagenum::on_enable() {
  StageResult* gc = game_controller();
  const int stage = gc ? gc->cleared_stage() : 0;
  auto* img = obj().get_component<engine::Image>();
  if (!img) {
    engine::log::warn("game", "Stagenum on {}: no image to show the stage number on", obj().path());
    return;
  }
  // Stages count from 1 and the list from 0: stage 3 takes entry 2. Without a controller the stage
  // is 0, and the image stays as it was.
  if (stage < 1 || stage > int(stagenums.size())) {
    engine::log::warn("game", "Stagenum: no picture for stage {} ({} pictures)", stage, stagenums.size());
    return;
  }
  img->src = stagenums[stage - 1];
}

void Stagenum::bind(engine::Binder<Stagenum>& b) { b.field<&Stagenum::stagenums>("stagenums"); }

}  // namespace game
