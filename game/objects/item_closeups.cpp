/*
 * Handles item objects at stage entry and when they are taken or opened, using the twin list
 * Delobjctes that item_common fills and destroys. An InitTask gathers the twins first and acts on
 * the state word second, because dispose reaches only what is already listed. Where an item goes
 * into the inventory, ItemGet receives the list before dispose destroys the objects on it.
 */
#include "game/objects/item_closeups.hpp"

#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/util/by_name.hpp"

namespace game {

// ---------------------------------------------------------------- item_pod
void item_pod::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "USED" || stat == "AVAILABLE") dispose();
}

bool item_pod::CheckExec() {
  dispose();
  return true;
}

void item_pod::OpenPod() {
  objects::se("cup");
  objects::shown(openPod, true);
  objects::shown(closePod, false);
  // The member is set by name, so this class needs no knowledge of the stage script's type;
  // without a stage script only the pictures change.
  if (engine::Component* st = objects::stage_script(gameController)) set_member(st, "openPod", true);
}

void item_pod::bind(engine::Binder<item_pod>& b) {
  b.ref<&item_pod::openPod>("openPod")
      .ref<&item_pod::closePod>("closePod")
      .method<&item_pod::OpenPod>("OpenPod")
      .method<&item_pod::InitTask>("InitTask");
}

// ---------------------------------------------------------------- item_chopsticks
void item_chopsticks::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "USED" || stat == "AVAILABLE") dispose();
}

bool item_chopsticks::CheckExec() {
  // A tap may come before the stage-entry wait has listed the bundle's twin.
  if (Delobjctes.empty()) AddAutoDependence();
  objects::talk(gameController, "st01_get_chopsticks");
  objects::se("get");
  if (engine::alive(itemController))
    for (const char* pair : {"item_chopsticks_01", "item_chopsticks_02", "item_chopsticks_03", "item_chopsticks_04"})
      itemController->ItemGet(std::string(pair), Delobjctes, false);
  dispose();
  return true;
}

void item_chopsticks::bind(engine::Binder<item_chopsticks>& b) { b.method<&item_chopsticks::InitTask>("InitTask"); }

// ---------------------------------------------------------------- restoring items
void item_restore::InitTask(const std::string& stat) {
  dependents();
  if (stat == "USED") {
    dispose();
  } else if (stat == "AVAILABLE") {
    // The class name serves as the item name, so an item_coin object gives back "item_coin".
    // ItemGet must come before dispose because it is passed the same list.
    if (engine::alive(itemController)) itemController->ItemGet(type_name(), Delobjctes, false);
    dispose();
  }
}

}  // namespace game
