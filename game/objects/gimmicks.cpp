#include "game/objects/gimmicks.hpp"

#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

void cool_spot::InitTask(const std::string&) {
  engine::Object* screen = ReferenceScreen(WinType::D);
  engine::Object* suika = screen ? screen->find_child("cooling_suika") : nullptr;
  if (!suika) return;
  suika->set_active(objects::stage_no(gameController) == 9 && objects::state_of(queryManager, "item_suika_net") == "USED" && !CompleteCool);
}

void cool_spot::Select() {
  setItemState("USED", "item_suika_net");
  InitTask("");
  blocker(true);
  engine::Timers::instance().after(object(), 0.8f, false, [this] {
    auto done = [this] {
      blocker(false);
      objects::talk(gameController, "STAGE9_クール完了");
    };
    if (engine::alive(Fade)) Fade->Chain({}, done);
    else done();
  }, this, "Cool");
}

void cool_spot::NotSelect() { objects::talk(gameController, "STAGE9_クールスポット"); }

void cool_spot::OnCompleteCool() {
  CompleteCool = true;
  InitTask("");
}

void cool_spot::bind(engine::Binder<cool_spot>& b) {
  b.method<&cool_spot::OnCompleteCool>("OnCompleteCool").property<&cool_spot::CompleteCool>("CompleteCool");
}

void swing::InitTask(const std::string&) {
  objects::shown(KeepOut, objects::state_of(queryManager, "item_bighasami") != "USED");
  if (auto* b = obj().get_component<engine::Button>()) b->interactable = engine::alive(KeepOut) && KeepOut->active_self();
}

bool swing::ShouldExec(const std::string&) { return objects::state_of(queryManager, "item_okashi") == "USED"; }

void swing::Select() {
  setItemState("USED", "item_bighasami");
  InitTask("");
  objects::talk(gameController, "STAGE7_ブランコ");
}

void swing::NotSelect() { objects::talk(gameController, "STAGE7_KeepOut"); }

void swing::bind(engine::Binder<swing>& b) { b.ref<&swing::KeepOut>("KeepOut"); }

void tomato::InitTask(const std::string&) {
  const std::string s = objects::state_of(queryManager, "item_hasami");
  if (s == "USED") objects::shown(obj().find_child("obj"), true);
  else if (s == "AVAILABLE" || s.empty()) objects::shown(obj().find_child("obj"), false);
}

void tomato::Select() {
  setItemState("USED", "item_hasami");
  InitTask("");
  objects::talk(gameController, "STAGE2_ハサミ使用");
}

void tomato::NotSelect() {
  objects::talk(gameController, objects::state_of(queryManager, "item_hasami") == "USED" ? "STAGE3_トマトなし" : "STAGE2_ハサミなし");
}

void register_gimmicks(engine::Registry& r) {
  r.add<cool_spot>();
  r.add<swing>();
  r.add<tomato>();
}

}  // namespace game
