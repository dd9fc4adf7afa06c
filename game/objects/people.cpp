/*
 * Picks what the characters say when tapped and runs one idle animation. The human classes map the
 * stage number to a conversation key, with an empty key for no line. The other scripts answer
 * through Select, which marks an item "USED" and then talks, and NotSelect, which in two of them
 * chooses its line from a state word. ai_kenken also fades its pictures in and out from update.
 */
#include "game/objects/people.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

std::string humanA::line_for(int stage) {
  switch (stage) {
    case 2: return "STAGE2_宮司";
    case 5: return "STAGE5_宮司";
    case 8: return "STAGE8_宮司";
    default: return {};
  }
}

std::string humanB::line_for(int stage) {
  switch (stage) {
    case 1: return "STAGE1_入口_神社の人_1";
    // Without a query manager the state word is empty, so the cleaning counts as not yet done.
    case 3: return objects::state_of(queryManager, "item_wetmop") == "USED" ? "STAGE3_掃除完了" : "STAGE3_掃除の人";
    case 6: return "STAGE6_掃除の人";
    default: return {};
  }
}

std::string humanC::line_for(int stage) {
  switch (stage) {
    case 2: return "STAGE2_子供タップ時";
    case 3: return "STAGE3_子供";
    case 4: return "STAGE4_ノベル";
    // Unlike the other two, this one has a line for every stage number, 0 included.
    default: return "子供共通";
  }
}

// The idle animation: each of AiObjs in turn fades in over 0.4 s, stays a second and fades out.
void ai_kenken::start() {
  w_item_use_common::start();
  for (engine::Object* o : AiObjs)
    if (engine::alive(o))
      if (auto* g = o->get_component<engine::CanvasGroup>()) g->alpha = 0;
}

void ai_kenken::update() {
  if (stopped_ || running_ || AiObjs.empty()) return;
  since_start_ += engine::Time::delta_time();
  if (since_start_ <= 0.5f) return;
  // next_ only grows and the modulo wraps it: three pictures give 0, 1, 2, 0.
  engine::Object* o = AiObjs[next_ % AiObjs.size()];
  auto* g = engine::alive(o) ? o->get_component<engine::CanvasGroup>() : nullptr;
  if (!g) {
    // One missing picture, or one without a CanvasGroup, ends the whole cycle instead of being
    // skipped.
    stopped_ = true;
    return;
  }
  running_ = true;
  next_ += 1;
  auto get = [g] { return g->alpha; };
  auto set = [g](float a) { g->alpha = a; };
  engine::Tweens::instance().play(
      o, engine::Sequence()
             .append(engine::Tween::to(get, set, 1.f, 0.4f))
             .append_interval(1.f)
             .append(engine::Tween::to(get, set, 0.f, 0.4f))
             .on_complete([this] {
               // The half-second pause counts from the end of the fade-out, so each picture takes
               // about 2.3 s: 0.4 + 1 + 0.4 + 0.5.
               running_ = false;
               since_start_ = 0;
             }));
}

void ai_kenken::Select() {
  setItemState("USED", "item_okashi");
  objects::talk(gameController, "STAGE7_あいちゃん飴");
}

void ai_kenken::NotSelect() { objects::talk(gameController, "STAGE7_あいちゃん通常"); }

void ai_kenken::bind(engine::Binder<ai_kenken>& b) { b.ref<&ai_kenken::AiObjs>("AiObjs"); }

void st8_takeshi::Select() {
  setItemState("USED", "item_taketonbo");
  objects::talk(gameController, "STAGE8_竹とんぼ渡す");
}

void st8_takeshi::NotSelect() {
  // This depends on item_korired, not on the item_taketonbo that Select marks, so handing that
  // over does not change the line.
  objects::talk(gameController, objects::state_of(queryManager, "item_korired") == "USED" ? "STAGE8_氷旗竹とんぼなし" : "STAGE8_氷旗たけし");
}

void st9_ai::Select() {
  setItemState("USED", "item_suika_1piece");
  objects::talk(gameController, "STAGE9_あいちゃんスイカ");
}

void st9_ai::NotSelect() {
  // Select sets this same state word, so the line changes once the item has been given.
  objects::talk(gameController, objects::state_of(queryManager, "item_suika_1piece") == "USED" ? "STAGE9_あいちゃん百合の花" : "STAGE9_あいちゃん");
}

void register_people(engine::Registry& r) {
  r.add<humanA>();
  r.add<humanB>();
  r.add<humanC>();
  r.add<ai_kenken>();
  r.add<st8_takeshi>();
  r.add<st9_ai>();
}

}  // namespace game
