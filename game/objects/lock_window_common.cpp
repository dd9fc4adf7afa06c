/*
 * Runs a lock's window from setting up its InputBox to opening the lock. At start the conditions
 * are filled in and passed to the box; set_up_box later gives it the answer, sprites and sound. On
 * success the word "OPEN" is saved first and then handed to InitTask, which changes the look of
 * what the lock guards. lock_window takes its conditions, wheels and look from a row of data, so
 * such locks differ only in their rows.
 */
#include "game/objects/lock_window_common.hpp"

#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

namespace {
// Each search starts again from the beginning, so a match formed by an erase is removed too. The
// part must not be empty: it would be found for ever.
std::string without(std::string s, const std::string& part) {
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part)) s.erase(at, part.size());
  return s;
}
}  // namespace

// ---------------------------------------------------------------- w_input_box_common
void w_input_box_common::start() {
  // The conditions must be filled first, because getConditions hands the box a pointer to them.
  setConditions();
  getConditions();
}

InputBox* w_input_box_common::input_box() const { return obj().get_component<InputBox>(); }

void w_input_box_common::getConditions() {
  if (InputBox* box = input_box()) box->getConditions(&conditions);
}

// The window script w_d_batcase_inputbox gives d_batcase_inputbox, the name under which the bat
// case looks up its lock.
std::string w_input_box_common::row_name() const { return without(type_name(), "w_"); }

void w_input_box_common::setState(const std::string& state) {
  if (queryManager) queryManager->UpdObjectData(row_name(), state);
}

// Without services neither step happens, so an item is not marked while it stays in the inventory.
void w_input_box_common::UseDependItem(const std::string& name, const std::string& state) {
  if (!services) return;
  services->set_state(name, state);
  services->take_out(name);
}

engine::Object* w_input_box_common::ReferenceScreenInScroll(WinType type) {
  return services ? services->screen_in_scroll(type) : nullptr;
}

engine::Object* w_input_box_common::window_child(WinType type, const std::string& parent, const std::string& name) {
  engine::Object* win = GetWin2(type, parent);
  return win ? win->find_child(name) : nullptr;
}

// OpenType touches only "opened" and CloseType only "closed". With "OPEN" the first is shown or
// the second hidden; every other word counts as shut. An empty parent name means the area's root
// itself holds these children.
void w_input_box_common::BehaviourWithInitTask(const std::string& stat, OpenBoxMode mode) {
  const bool open = stat == "OPEN";
  engine::Object* root = window_root(BehaviourWinType());
  const std::string parent = BehaviourItemParent();
  engine::Object* win = root ? (parent.empty() ? root : root->find_child(parent)) : nullptr;
  if (!win) return;
  if (mode == OpenBoxMode::OpenType) objects::shown(win->find_child("opened"), open);
  else objects::shown(win->find_child("closed"), !open);
}

void w_input_box_common::BehaviourWithInitTask2(const std::string& stat) {
  BehaviourWithInitTask(stat, OpenBoxMode::OpenType);
  const bool open = stat == "OPEN";
  engine::Object* root = window_root(BehaviourWinType());
  engine::Object* win = root ? root->find_child(BehaviourItemParent()) : nullptr;
  if (!win) return;
  // The items inside follow the same open flag as the box.
  for (const std::string& item : BehaviourItems()) objects::item_rule(queryManager, win->find_child(item), open);
}

// A script w_x_input_box has the base w_x: the dependent called w_x becomes w_x_close, then w_open
// takes the name w_x. The old name is freed first so that a look-up by name finds the open
// version.
void w_input_box_common::replaceWinObj() {
  const std::string base = without(type_name(), "_input_box");
  for (engine::Object* o : Delobjctes)
    if (engine::alive(o) && o->name() == base) o->set_name(base + "_close");
  if (engine::alive(w_open)) w_open->set_name(base);
}

void w_input_box_common::ExecObjectInit(WinType type, const std::string& name, const std::string& stat) {
  engine::Object* screen = ReferenceScreenInScroll(type);
  engine::Object* o = screen ? screen->find_child(name) : nullptr;
  if (!o) return;
  // Only the first live component that has an Init is called; the break keeps later ones from
  // running.
  for (auto& c : o->components()) {
    if (!engine::alive(c.get()) || !engine::has_method(c.get(), "Init")) continue;
    engine::call(c.get(), "Init", {stat});
    break;
  }
}

// The win flag chooses where the names are sought: under the area's window root, or on its screen
// in the scroll. Names not found are skipped.
void w_input_box_common::ExecInitAfterUnlock(const std::vector<std::string>& names, WinType type, bool win) {
  engine::Object* root = win ? window_root(type) : ReferenceScreenInScroll(type);
  if (!root) return;
  for (const std::string& n : names)
    if (engine::Object* o = root->find_child(n)) engine::call_all(o, "InitTask", {std::string()});
}

engine::Object* w_input_box_common::RefItem(const std::string& name) {
  if (!engine::alive(UpItem)) return nullptr;
  // "Show" is searched first, so an object there wins over one of the same name in "Hiddens".
  for (const char* layer : {"Show", "Hiddens"})
    if (engine::Object* l = UpItem->find_child(layer))
      if (engine::Object* o = l->find_child(name)) return o;
  return nullptr;
}

// A missing item gives an empty result, so callers need not look it up beforehand.
engine::CallResult w_input_box_common::ExecItem(const std::string& name, const std::string& action, const engine::Args& arguments) {
  engine::Object* o = RefItem(name);
  return o ? engine::call_first(o, action, arguments) : engine::CallResult{};
}

void w_input_box_common::set_up_box(int count, InputBox::SE_TYPE sound) {
  InputBox* box = input_box();
  if (!box) {
    engine::log::warn("game", "{}: no InputBox on {}", type_name(), obj().path());
    return;
  }
  // Stops at the count or at the box's own slots, whichever ends first. With a count of 4, the
  // answer 1, 2, 3 and five slots, the slots become 1, 2, 3, 0 and the fifth is left as it was.
  for (int i = 0; i < count && size_t(i) < box->answers.size(); ++i) box->answers[size_t(i)] = size_t(i) < answer.size() ? answer[size_t(i)] : 0;
  box->AddressSprites = AddressSprites;
  box->se_type = sound;
}

// The state is saved before the look changes. pop() is given no window name, so this must run
// while the lock's window is still the one to close.
void w_input_box_common::standard_success() {
  setState("OPEN");
  InitTask("OPEN");
  if (engine::alive(upwinController)) upwinController->pop();
  objects::se("hako_open");
}

void w_input_box_common::open_after_pause() {
  objects::se("switch");
  std::vector<engine::Button*> still;
  if (InputBox* box = input_box()) {
    for (auto* b : box->GetInputButtons()) still.push_back(b);
    for (auto* b : box->down_btns) still.push_back(b);
  }
  // Both kinds of button are held still so that the entry cannot be changed or sent again during
  // the pause.
  for (auto* b : still)
    if (engine::alive(b)) b->interactable = false;
  // The callback keeps its own copy of the button list, and checks each one again because it may
  // be destroyed before the pause ends.
  engine::Timers::instance().after(object(), kOpenPause, false, [this, still] {
    // The buttons are given back before the branch below, so this happens whether or not the
    // window is still open.
    for (auto* b : still)
      if (engine::alive(b)) b->interactable = true;
    if (obj().active_in_hierarchy()) {
      standard_success();
      return;
    }
    // Closed during the pause: the lock opens all the same, no other window is closed.
    setState("OPEN");
    InitTask("OPEN");
    objects::se("hako_open");
  }, this, "OpenAfterPause");
}

void w_input_box_common::bind(engine::Binder<w_input_box_common>& b) {
  b.field<&w_input_box_common::AddressSprites>("AddressSprites")
      .field<&w_input_box_common::answer>("answer")
      .method<&w_input_box_common::getConditions>("getConditions")
      .method<&w_input_box_common::_Inputbox_setup_complete>("_Inputbox_setup_complete")
      .method<&w_input_box_common::_Inputbox_success>("_Inputbox_success")
      .method<&w_input_box_common::InitTask>("InitTask")
      .method<&w_input_box_common::setState>("setState");
}

// ---------------------------------------------------------------- lock_window
void lock_window::setConditions() { conditions = {{std::string(row().condition_object), std::string(row().condition_state)}}; }

// The row's wheels is the number of answer slots to fill.
void lock_window::_Inputbox_setup_complete() { set_up_box(row().wheels, row().key_sound); }

void lock_window::InitTask(const std::string& stat) {
  const LockRow& r = row();
  switch (r.look) {
    case LockLook::none: break;
    case LockLook::open_type: BehaviourWithInitTask(stat, OpenBoxMode::OpenType); break;
    case LockLook::close_type: BehaviourWithInitTask(stat, OpenBoxMode::CloseType); break;
    case LockLook::with_item: {
      const bool open = stat == "OPEN";
      const std::string parent(r.parent);
      // shown_when_closed turns the rule round: with "OPEN" the child is hidden if it is set and
      // shown if not.
      objects::shown(window_child(r.area, parent, std::string(r.open_child)), r.shown_when_closed ? !open : open);
      // The item gets the plain open flag, never the reversed one, so it follows the lock even
      // where the child above is a lid that vanishes.
      objects::item_rule(queryManager, window_child(r.area, parent, std::string(r.item)), open);
      break;
    }
  }
}

}  // namespace game
