/*
 * Turns a tap on a place into one of a few reactions. A tap runs Check, which gets the selected
 * item's name through focused_for_check, compares it with what the subclass wants, and hands a
 * match to use_held, which uses up the icon and calls the subclass's hooks. Checks and Check2 are
 * variants sharing the same start. Separately, Init delays InitTask until the controllers are
 * ready, and the remaining helpers find objects in windows and change item states for the
 * subclasses.
 */
#include "game/objects/item_use_common.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/init_wait.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

using objects::talk;

// ---------------------------------------------------------------- w_item_use_common
void w_item_use_common::start() {
  // The lambda calls the virtual Check, so a subclass that overrides it changes the tap without
  // registering again.
  if (auto* b = obj().get_component<engine::Button>()) b->on_click.add({this, "Check"}, [this] { Check(); });
}

// The word is copied into the callback because InitTask may run long after param is gone.
void w_item_use_common::Init(engine::Value param) {
  auto* s = std::get_if<std::string>(&param);
  if (!s) return;
  Delobjctes.push_back(&obj());
  Dependencies();
  std::string word = *s;
  start_init_wait(
      this,
      [this] {
        // InitTask may call ItemGet, as restore_item does, so the item controller must have
        // finished its own initialisation first.
        return engine::alive(upwinController) && upwinController->windowOK && engine::alive(itemController) &&
               itemController->isCompleteInit;
      },
      [this, word] { InitTask(word); });
}

std::string w_item_use_common::FocusItemName() { return objects::focused_name(itemController); }

engine::Object* w_item_use_common::held(const std::string& name) {
  engine::Object* found = nullptr;
  if (engine::alive(itemController))
    for (engine::Object* box : itemController->ItemBoxs)
      if (engine::alive(box))
        if (engine::Object* c = box->find_child(name)) found = c;
  return found;
}

// The checks' common start: a skipped window skips, a tap without a selected item is the
// exception. Returns the focused item's name, or nothing when the tap was handled here.
std::optional<std::string> w_item_use_common::focused_for_check() {
  // Tested before the selection, so a skipping place ignores whatever item is selected.
  if (isSkip) {
    Skip();
    return std::nullopt;
  }
  std::string focused = FocusItemName();
  if (focused.empty()) {
    Exception();
    return std::nullopt;
  }
  return focused;
}

// The held icon of `name` is used up here (after ShouldExec agrees, when asked).
void w_item_use_common::use_held(const std::string& name, bool ask) {
  box_item = held(name);
  // A selected name without an icon in the boxes ends the tap silently; not even NotSelect runs.
  if (!box_item) return;
  // A refusal keeps the item and calls no other hook, so any reaction to it has to come from
  // ShouldExec itself.
  if (ask && !ShouldExec(box_item->name())) return;
  PreSelect(box_item->name());
  if (engine::alive(itemController)) itemController->ItemUsed(box_item);
  Select();
  Skip();
}

void w_item_use_common::Check() {
  const auto focused = focused_for_check();
  if (!focused) return;
  const std::string target = TargetItemName();
  if (*focused != target) {
    NotSelect();
    return;
  }
  use_held(target, true);
}

void w_item_use_common::Checks() {
  const auto focused = focused_for_check();
  if (!focused) return;
  const auto names = TargetItemNames();
  // TargetItemNames is empty by default, so without an override every selected item ends in
  // NotSelect. A match skips ShouldExec.
  if (std::find(names.begin(), names.end(), *focused) == names.end()) {
    NotSelect();
    return;
  }
  use_held(*focused, false);
}

// Calls neither ShouldExec nor PreSelect and leaves box_item as it was, so Select must not rely on
// them here.
void w_item_use_common::Check2() {
  const auto focused = focused_for_check();
  if (!focused) return;
  if (*focused == TargetItemName()) {
    Select();
    Skip();
  } else {
    NotSelect();
  }
}

// Writes to the wanted item's state, not the place's own.
void w_item_use_common::setItemState(const std::string& state) { setItemState(state, TargetItemName()); }
void w_item_use_common::setItemState(const std::string& state, const std::string& itemName) {
  if (queryManager) queryManager->UpdObjectData(itemName, state);
}

engine::Object* w_item_use_common::ReferenceWindow(WinType type, const std::string& parentName) {
  engine::Object* root = window_root(type);
  engine::Object* parent = root ? root->find_child(parentName) : nullptr;
  // The child is looked up by type_name(), so the object in the window must carry that name.
  return parent ? parent->find_child(type_name()) : nullptr;
}

engine::Object* w_item_use_common::GetWin(WinType type, const std::string& parentName) {
  engine::Object* root = window_root(type);
  return root ? root->find_child(parentName) : nullptr;
}

void w_item_use_common::ExecObjectInit(WinType type, const std::string& name, const std::string& stat) {
  engine::Object* screen = ReferenceScreen(type);
  engine::Object* o = screen ? screen->find_child(name) : nullptr;
  if (!o) return;
  // Only the first live component with an Init method receives the state.
  for (auto& c : o->components())
    if (engine::alive(c.get()) && engine::has_method(c.get(), "Init")) {
      engine::call(c.get(), "Init", {stat});
      break;
    }
}

engine::Object* w_item_use_common::RefItem(const std::string& name) {
  if (!engine::alive(UpItem)) return nullptr;
  // An item present in both layers is taken from "Show".
  for (const char* layer : {"Show", "Hiddens"})
    if (engine::Object* l = UpItem->find_child(layer))
      if (engine::Object* o = l->find_child(name)) return o;
  return nullptr;
}

engine::CallResult w_item_use_common::ExecItem(const std::string& name, const std::string& action, const engine::Args& arguments) {
  engine::Object* o = RefItem(name);
  return o ? engine::call_first(o, action, arguments) : engine::CallResult{};
}

// Any other state word leaves the object in place.
void w_item_use_common::restore_item(const std::string& stat) {
  if (stat == "USED") {
    dispose();
  } else if (stat == "AVAILABLE") {
    if (engine::alive(itemController)) itemController->ItemGet(type_name(), Delobjctes, false);
    dispose();
  }
}

// With own "item_enpitsu" the target "item_keisandoriru" becomes "USED", then the pencil is used
// up and "item_keisandoriru_enpitsu" is gained.
void w_item_use_common::consume_and_replace(const std::string& own, const std::string& combined) {
  setItemState("USED");
  UseDependItem(own);
  get_item(combined, true);
}

void w_item_use_common::blocker(bool on) { objects::shown(DenyScreen, on); }

void w_item_use_common::get_item(const std::string& name, bool openWin) {
  if (engine::alive(itemController)) itemController->ItemGet(name, {}, openWin);
}

void w_item_use_common::item_rule(engine::Object* item, bool open) { objects::item_rule(queryManager, item, open); }

void w_item_use_common::bind(engine::Binder<w_item_use_common>& b) {
  b.field<&w_item_use_common::isSkip>("isSkip")
      .inject<&w_item_use_common::DenyScreen>("DenyScreen")
      .inject<&w_item_use_common::Fade>("Fade")
      .method<&w_item_use_common::Init>("Init")
      .method<&w_item_use_common::ExternExecCheck>("ExternExecCheck")
      .method<&w_item_use_common::InitTask>("InitTask")
      .method<&w_item_use_common::FocusItemName>("FocusItemName")
      .property<&w_item_use_common::box_item>("box_item");
}

}  // namespace game
