/*
 * Does the shared work of the pick-up scripts: it lists the object for removal, finds area screens
 * and windows, reads item states, and shows, hides or talks. Each helper tests the controller,
 * service or object it needs and otherwise does nothing or returns null or false. Subclasses
 * therefore call them without guards of their own, but must check returned pointers.
 */
#include "game/objects/get_item_common.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

// ---------------------------------------------------------------- get_item_common
void get_item_common::start() { Dependencies(); }

// Appends without looking for duplicates, so a second call would list the object twice.
void get_item_common::Dependencies() { DeleteObjects.push_back(&obj()); }

void get_item_common::OptionalTask() { engine::log::info("game", "OptionalTask"); }

void get_item_common::talk(const std::string& key) {
  if (engine::alive(gameController)) gameController->SerifShow(key);
}

void get_item_common::hide(engine::Object* o) {
  if (engine::alive(o)) o->set_active(false);
}
void get_item_common::show(engine::Object* o) {
  if (engine::alive(o)) o->set_active(true);
}

// Without a query manager the answer is false for every word, even an empty one.
bool get_item_common::state_is(const std::string& name, const std::string& word) {
  return queryManager && queryManager->GetObjectData(name) == word;
}

bool get_item_common::held_or_used(const std::string& name) {
  return state_is(name, "AVAILABLE") || state_is(name, "USED");
}

void get_item_common::UseDependItem(const std::string& name) {
  if (services) services->use_item(name);
}

void get_item_common::SafetyItemUse(const std::string& itemName) {
  if (services) services->take_out(itemName);
}

engine::Object* get_item_common::ReferenceWindow(WinType type, const std::string& parentName) {
  return services ? services->window(type, parentName) : nullptr;
}

engine::Object* get_item_common::ReferenceScreenInScroll(WinType type) {
  return services ? services->screen_in_scroll(type) : nullptr;
}

// Searches the scroll view's page for the area first, then the parked copy under "Evacuation", so
// the object is found wherever its screen currently hangs.
engine::Object* get_item_common::GetScreenObject(WinType type, const std::string& name) {
  const std::string l(1, letter(type));
  engine::Object* content = engine::alive(screenController) ? screenController->scroll_content() : nullptr;
  engine::Object* screen = content ? content->find_child(l) : nullptr;
  // Reached when the scroll content is missing or has no page with this letter.
  if (!screen && engine::alive(Screen))
    if (engine::Object* evacuation = Screen->find_child("Evacuation")) screen = evacuation->find_child(l);
  return screen ? screen->find_child(name) : nullptr;
}

// Counts the children of all live item boxes: nine held items still pass, the tenth makes the
// check fail.
bool get_item_common::TemochiCheck() {
  int held = 0;
  if (engine::alive(itemController))
    for (engine::Object* box : itemController->ItemBoxs)
      if (engine::alive(box)) held += int(box->child_count());
  if (held < 10) return true;
  talk("STAGE6_手持ちMAX");
  return false;
}

// take_controllers is registered as the step after injection because it follows the arrival of
// services. The names given here are how other code reaches these members.
void get_item_common::bind(engine::Binder<get_item_common>& b) {
  b.inject<&get_item_common::services>("StageServices")
      .after_inject(&take_controllers<get_item_common>)
      .inject<&get_item_common::Screen>("Screen")
      .method<&get_item_common::ShouldTask>("ShouldTask")
      .method<&get_item_common::OptionalTask>("OptionalTask")
      .method<&get_item_common::TemochiCheck>("TemochiCheck")
      .property<&get_item_common::DeleteObjects>("DeleteObjects");
}

// Objects change first and the conversation starts second; the change happens even when there is
// no game controller to talk.
void get_item_talking::OptionalTask() {
  before_talk();
  talk(conversation());
}

}  // namespace game
