/*
 * Runs three item-use places and a draggable glass. In the item-use places Select() marks the item
 * as used and then calls InitTask(), which redraws the place from the stored state, so the state
 * must be written first. NotSelect() only talks. The glass keeps its own touch flag and shares
 * nothing with the others.
 */
#include "game/objects/gimmicks.hpp"

#include <algorithm>
#include "game/util/layout.hpp"
#include "engine/platform/device.hpp"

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
  // All three must hold: stage 9, the net already used, and the cooling not yet complete.
  // InitTask() can thus be called at any time to bring the picture up to date.
  suika->set_active(objects::stage_no(gameController) == 9 && objects::state_of(queryManager, "item_suika_net") == "USED" && !CompleteCool);
}

void cool_spot::Select() {
  setItemState("USED", "item_suika_net");
  InitTask("");
  // Input stays blocked from here until done() runs, 0.8 seconds later or after the fade chain
  // that follows.
  blocker(true);
  engine::Timers::instance().after(object(), 0.8f, false, [this] {
    auto done = [this] {
      blocker(false);
      objects::talk(gameController, "STAGE9_クール完了");
    };
    // Both branches must end in done(), otherwise the blocker would stay up.
    if (engine::alive(Fade)) Fade->Chain({}, done);
    else done();
  }, this, "Cool");
}

void cool_spot::NotSelect() { objects::talk(gameController, "STAGE9_クールスポット"); }

// The flag is set before the redraw because InitTask() reads it to hide the melon.
void cool_spot::OnCompleteCool() {
  CompleteCool = true;
  InitTask("");
}

void cool_spot::bind(engine::Binder<cool_spot>& b) {
  b.method<&cool_spot::OnCompleteCool>("OnCompleteCool").property<&cool_spot::CompleteCool>("CompleteCool");
}

void swing::InitTask(const std::string&) {
  objects::shown(KeepOut, objects::state_of(queryManager, "item_bighasami") != "USED");
  // The button works only while the barrier is showing; once item_bighasami is used, or if there
  // is no barrier, it goes dead.
  if (auto* b = obj().get_component<engine::Button>()) b->interactable = engine::alive(KeepOut) && KeepOut->active_self();
}

// Depends on a different item from the one used here: item_okashi must have been used first.
bool swing::ShouldExec(const std::string&) { return objects::state_of(queryManager, "item_okashi") == "USED"; }

void swing::Select() {
  setItemState("USED", "item_bighasami");
  InitTask("");
  objects::talk(gameController, "STAGE7_ブランコ");
}

void swing::NotSelect() { objects::talk(gameController, "STAGE7_KeepOut"); }

void swing::bind(engine::Binder<swing>& b) { b.ref<&swing::KeepOut>("KeepOut"); }

// Any state other than USED, AVAILABLE or empty leaves the child as it was.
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

// Stage 3: the magnifying glass.
std::function<engine::Vec2(engine::Vec2)> Mushimegane::camera = [](engine::Vec2 p) {
  const auto c = engine::device::window_to_canvas(p.x, p.y);
  return engine::Vec2{c.x, c.y};
};

// The edges apply to the glass's centre, so half its own width is taken off. An area 1000 wide
// centred on 500 with a glass 200 wide gives half = 400 and edges 100 to 900.
Mushimegane::ClampEdge Mushimegane::ClampPositionX(float Padding) const {
  if (!engine::alive(MoveArea)) return {};
  const float centre = MoveArea->world_center().x;
  const float half = (MoveArea->world_rect().w - obj().world_rect().w) / 2 - Padding;
  return {centre - half, centre + half};
}

Mushimegane::ClampEdge Mushimegane::ClampPositionY(float Padding) const {
  if (!engine::alive(MoveArea)) return {};
  const float centre = MoveArea->world_center().y;
  const float half = (MoveArea->world_rect().h - obj().world_rect().h) / 2 - Padding;
  return {centre - half, centre + half};
}

// The slack is added outside the edges: 100 to 900 on x becomes -50 to 1050. Without a move area
// the glass is held to -150 to 150 on x and -100 to 150 on y.
engine::Vec2 Mushimegane::clamped(engine::Vec2 p) const {
  const ClampEdge x = ClampPositionX(0), y = ClampPositionY(0);
  return {std::clamp(p.x, x.Min - kSideSlack, x.Max + kSideSlack), std::clamp(p.y, y.Min - kTopSlack, y.Max + kSideSlack)};
}

void Mushimegane::update() {
  switch (CrossTouch::GetTouch()) {
    case TouchInfo::Ended:
    case TouchInfo::Canceled: TouchBegan = false; break;
    case TouchInfo::Began: TouchBegan = true; break;
    case TouchInfo::Moved:
      // A move counts only after a Began seen by this script, and Ended or Canceled withdraws that
      // permission.
      if (TouchBegan) {
        const Vector3 w = CrossTouch::GetTouchWorldPosition(camera);
        obj().set_world_position(clamped({w.x, w.y}));
      }
      break;
    default: break;
  }
}

void Mushimegane::bind(engine::Binder<Mushimegane>& b) {
  b.member<&Mushimegane::TouchBegan>("TouchBegan").ref<&Mushimegane::MoveArea>("MoveArea");
}

void register_gimmicks(engine::Registry& r) {
  r.add<cool_spot>();
  r.add<swing>();
  r.add<tomato>();
  // Stage 3: the magnifying glass
  r.add<Mushimegane>();
}

}  // namespace game
