/*
 * Wraps calls on controllers and scene objects in checks, so that puzzle scripts can pass pointers
 * that are null or no longer alive. The helpers build on one another: shown_at feeds the result of
 * at into shown, nothing_more joins se and wiggle, and item_rule and held_or_used read through
 * state_of. State words are fetched on each call and not kept here.
 */
#include "game/objects/object_util.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/scene.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game::objects {

void talk(GameController* gc, const std::string& key) {
  if (engine::alive(gc)) gc->SerifShow(key);
}

void se(const std::string& name) { SoundManager::Instance()->playSE(name); }

void shown(engine::Object* o, bool on) {
  if (engine::alive(o)) o->set_active(on);
}

engine::Object* at(engine::Object* root, std::string_view path) {
  if (!engine::alive(root)) return nullptr;
  engine::Object* o = root->find_path(path);
  return engine::alive(o) ? o : nullptr;
}

void shown_at(engine::Object* root, std::string_view path, bool on) { shown(at(root, path), on); }

int stage_no(GameController* gc) {
  if (engine::alive(gc) && gc->StageNo > 0) return gc->StageNo;
  StageManager* sm = StageManager::Find();
  return sm ? sm->stageno : 0;
}

std::string focused_name(engine::Component* c) {
  // A component of another type casts to null and ends up as "", the same as no focus.
  auto* items = dynamic_cast<ItemController*>(c);
  if (!engine::alive(items) || !engine::alive(items->ItemFocusObj)) return {};
  return items->ItemFocusObj->name();
}

void wiggle(engine::Object* o) {
  if (!engine::alive(o)) return;
  auto& tw = engine::Tweens::instance();
  // A tap during a running wiggle would otherwise take the tilted angle as its starting point, so
  // the old tween is stopped and the angle set back to 0 first.
  tw.kill_owner(o);
  o->rect().rotation = 0;
  tw.play(o, engine::Tween::punch([o] { return o->rect().rotation; }, [o](float r) { o->rect().rotation = r; }, 6.f,
                                  0.4f, 6, 0.6f));
}

void nothing_more(engine::Object* tapped) {
  se("pera");
  wiggle(tapped);
}

std::string state_of(QueryManagerScript* qm, const std::string& name) { return qm ? qm->GetObjectData(name) : std::string(); }

void item_rule(QueryManagerScript* qm, engine::Object* item, bool open) {
  if (!engine::alive(item)) return;
  // The object's own name is the key of its state word, so renaming the object cuts it off from
  // its row.
  const std::string s = state_of(qm, item->name());
  if (s == "AVAILABLE" || s == "USED") item->set_active(false);
  else if (s.empty()) item->set_active(open);
}

bool held_or_used(QueryManagerScript* qm, const std::string& name) {
  const std::string s = state_of(qm, name);
  return s == "AVAILABLE" || s == "USED";
}

}  // namespace game::objects
