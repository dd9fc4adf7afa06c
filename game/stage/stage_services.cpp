/*
 * Resolves stage parts by name through the controllers held in its fields and turns a dead or
 * missing link into null. Area look-ups first reduce the type to its letter, which keys both the
 * screen settings and the "Win" holders; window builds on window_root, and use_item on set_state
 * and take_out. No result is cached, so a call sees the scene as it stands.
 */
#include "game/stage/stage_services.hpp"

#include "engine/core/injector.hpp"
#include "engine/core/scene.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stages/stage_common.hpp"

namespace game {

namespace {
std::string letter_of(item_common::WinType t) { return std::string(1, item_common::letter(t)); }
}  // namespace

engine::Object* StageServices::screen(WinType type) const {
  if (!engine::alive(screenController)) return nullptr;
  const ScreenSetting* s = screenController->setting_named(letter_of(type));
  return s && engine::alive(s->obj) ? s->obj : nullptr;
}

engine::Object* StageServices::screen_in_scroll(WinType type) const {
  engine::Object* content = engine::alive(screenController) ? screenController->scroll_content() : nullptr;
  return content ? content->find_child(letter_of(type)) : nullptr;
}

engine::Object* StageServices::window_root(WinType type) const {
  if (!engine::alive(upwinController)) return nullptr;
  // member gives the address of a field, or null for a name it does not know. The field behind it
  // can itself be empty or dead, hence the second test before it is read.
  engine::Object** m = upwinController->member("Win" + letter_of(type));
  return m && engine::alive(*m) ? *m : nullptr;
}

engine::Object* StageServices::window(WinType type, const std::string& name) const {
  engine::Object* root = window_root(type);
  return root ? root->find_child(name) : nullptr;
}

engine::Object* StageServices::icon(const std::string& item) const {
  if (!engine::alive(itemController)) return nullptr;
  for (engine::Object* box : itemController->ItemBoxs)
    if (engine::alive(box))
      if (engine::Object* c = box->find_child(item)) return c;
  return nullptr;
}

void StageServices::talk(const std::string& key) const { objects::talk(gameController, key); }

std::string StageServices::state(const std::string& name) const { return objects::state_of(queryManager, name); }

void StageServices::set_state(const std::string& name, const std::string& word) const {
  if (queryManager) queryManager->UpdObjectData(name, word);
}

void StageServices::take_out(const std::string& item) const {
  if (engine::Object* i = icon(item)) itemController->ItemUsed(i);
}

// The word is written first and does not depend on the inventory: if no box holds the item,
// take_out does nothing and the state still becomes "USED".
void StageServices::use_item(const std::string& item) const {
  set_state(item, "USED");
  take_out(item);
}

int StageServices::stage_no() const { return objects::stage_no(gameController); }

StageCommon* StageServices::stage() const {
  // Without a live link to the root, the scene is searched by name instead.
  engine::Object* root = engine::alive(game) ? game : engine::SceneManager::instance().find_any("GAME");
  return root ? root->get_component<StageCommon>() : nullptr;
}

StageServices* StageServices::current() {
  return dynamic_cast<StageServices*>(engine::Injector::instance().component("StageServices"));
}

}  // namespace game
