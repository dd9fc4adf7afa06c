/*
 * Supplies the shared plumbing of item scripts: a delayed start, look-ups of screens and windows,
 * state changes, and a list of twin objects to remove. Init waits for the windows and the
 * inventory, then hands the state word to the subclass's InitTask. That task usually fills
 * Delobjctes through the AddDependence family and ends with dispose. Look-ups return null and
 * state changes do nothing when a service or controller is absent, so callers have to test
 * results.
 */
#include "game/objects/item_common.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/init_wait.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

void item_common::Init(engine::Value stat) {
  auto* s = std::get_if<std::string>(&stat);
  if (!s) return;
  // The word is copied into the callback because the wait can outlast this call and its argument.
  std::string word = *s;
  start_init_wait(
      this,
      [this] {
        // Both conditions are needed: InitTask may search the windows for twins and may also put
        // an item into the inventory.
        return engine::alive(upwinController) && upwinController->windowOK && engine::alive(itemController) &&
               itemController->isCompleteInit;
      },
      [this, word] { InitTask(word); });
}

engine::Object* item_common::window_root(WinType type) { return services ? services->window_root(type) : nullptr; }

engine::Object* item_common::screen_content() {
  return engine::alive(screenController) ? screenController->scroll_content() : nullptr;
}

// Walks from the area's window root to the named window and then to the object named after this
// class. For item_cable with area A and "w_a_tana" that is the "item_cable" inside that window; a
// missing step adds nothing.
void item_common::AddDependence(WinType type, const std::string& parentName) {
  engine::Object* root = window_root(type);
  engine::Object* parent = root ? root->find_child(parentName) : nullptr;
  engine::Object* mine = parent ? parent->find_child(type_name()) : nullptr;
  if (mine) Delobjctes.push_back(mine);
}

void item_common::AddDependenceScreen(WinType type) {
  if (engine::Object* o = ReferenceScreenItem(type)) Delobjctes.push_back(o);
}

// Finds the screen from data instead of a fixed area: the object's row gives section_data, which
// names the screen setting whose object is searched. It goes by the scene object's name, whereas
// AddDependence goes by the class name.
void item_common::AddAutoDependence() {
  if (!queryManager || !engine::alive(screenController)) return;
  const std::string name = obj().name();
  auto row = queryManager->GetObjectDataSource(name);
  if (!row) return;
  const ScreenSetting* s = screenController->setting_named(row->section_data);
  if (!s || !engine::alive(s->obj)) return;
  if (engine::Object* twin = s->obj->find_child(name)) Delobjctes.push_back(twin);
}

// The list is not cleared, so a repeated call meets objects that are already gone; the alive test
// passes over them.
void item_common::dispose() {
  for (engine::Object* o : Delobjctes)
    if (engine::alive(o)) o->destroy();
}

engine::Object* item_common::ReferenceScreen(WinType type) { return services ? services->screen(type) : nullptr; }

engine::Object* item_common::ReferenceScreenItem(WinType type) {
  engine::Object* screen = services ? services->screen_in_scroll(type) : nullptr;
  return screen ? screen->find_child(type_name()) : nullptr;
}

engine::Object* item_common::ReferenceWindow(WinType type, const std::string& parentName) {
  return services ? services->window(type, parentName) : nullptr;
}

// Asks the area's windows first and falls back to whatever the up-window controller holds under
// Show.
engine::Object* item_common::GetWin2(WinType type, const std::string& parentName) {
  if (engine::Object* w = ReferenceWindow(type, parentName)) return w;
  if (engine::alive(upwinController) && engine::alive(upwinController->Show)) return upwinController->Show->find_child(parentName);
  return nullptr;
}

void item_common::UseDependItem(const std::string& name) {
  if (services) services->use_item(name);
}

void item_common::SafetyItemUse(const std::string& itemName) {
  if (services) services->take_out(itemName);
}

void item_common::SetSelfState(const std::string& state) {
  if (queryManager) queryManager->UpdObjectData(type_name(), state);
}

void item_common::SetWinState(const std::string& state) {
  std::string name = type_name();
  // Removes "w_" wherever it occurs, not just at the front, searching again from the start after
  // each cut: "w_a_tana" becomes "a_tana", which is the name whose state is written.
  for (auto at = name.find("w_"); at != std::string::npos; at = name.find("w_")) name.erase(at, 2);
  if (queryManager) queryManager->UpdObjectData(name, state);
}

bool item_common::IsCompleteUsed(const std::string& item) {
  if (!queryManager) return false;
  const std::string s = queryManager->GetObjectData(item);
  return s == "AVAILABLE" || s == "USED";
}

engine::Object* item_common::GetItemBoxElement(const std::string& name) { return services ? services->icon(name) : nullptr; }

bool item_common::ItemExist(const std::string& name) { return GetItemBoxElement(name) != nullptr; }

void item_common::replaceObj(const std::string& src, const std::string& dst, engine::Object* renameObject) {
  // The old holders of src give up the name before renameObject takes it. In the reverse order, a
  // renameObject that is itself on the list would end up as dst.
  for (engine::Object* o : Delobjctes)
    if (engine::alive(o) && o->name() == src) o->set_name(dst);
  if (engine::alive(renameObject)) renameObject->set_name(src);
}

void item_common::SetButton(std::function<void()> action) {
  if (auto* b = obj().get_component<engine::Button>()) b->on_click.add(std::move(action));
}

void item_common::bind(engine::Binder<item_common>& b) {
  b.inject<&item_common::services>("StageServices")
      .after_inject(&take_controllers<item_common>)
      .inject<&item_common::Screen>("Screen")
      .inject<&item_common::UpItem>("UpItem")
      .inject<&item_common::UI>("UI")
      .ref<&item_common::w_open>("w_open")
      .method<&item_common::Init>("Init")
      .method<&item_common::CheckExec>("CheckExec")
      .property<&item_common::Delobjctes>("Delobjctes");
}

}  // namespace game
