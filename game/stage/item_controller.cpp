/*
 * Manages the item bar: ten boxes that hold item icons, and a hidden container where icons wait
 * until they are obtained. Getting an item moves its icon from the container into the first empty
 * box; using it up destroys the icon or sends it back. Each box has two flags that drive a tap
 * cycle of select, open close-up and deselect, and the frame sprites and ItemFocusObj are updated
 * along with them. InitItem must have found the boxes and wired the icons before any of this
 * works, and other code can queue actions to run when it is done.
 */
#include "game/stage/item_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upitem_controller.hpp"

#include <algorithm>

namespace game {

// Gives the flag pair of box `i`: [0] means selected, [1] means its close-up step was reached. The
// ten vectors are separate members because each is bound to the scene under its own name. The
// index is clamped, so -1 yields box 0 and 12 yields box 9; callers that must tell a wrong box
// apart use box_index first.
std::vector<int>& ItemController::box_stat(int i) {
  std::vector<int>* all[10] = {&isItem1_Stat, &isItem2_Stat, &isItem3_Stat, &isItem4_Stat, &isItem5_Stat,
                               &isItem6_Stat, &isItem7_Stat, &isItem8_Stat, &isItem9_Stat, &isItem10_Stat};
  std::vector<int>& s = *all[std::clamp(i, 0, 9)];
  if (s.size() < 2) s.resize(2, 0);  // a scene that gives fewer than two flags still works
  return s;
}

// Both the stored pointer and the name must fit, and anything else gives -1. An icon still waiting
// in Hiddenbox has that container as its parent and therefore gets -1.
int ItemController::box_index(const engine::Object* box) const {
  if (!box) return -1;
  for (int i = 0; i < 10; ++i)
    if (ItemBoxs[size_t(i)] == box && box->name() == "box" + std::to_string(i)) return i;
  return -1;
}

void ItemController::start() {
  ContorollerObject = engine::SceneManager::instance().find_any("Controller");
  if (ContorollerObject) {
    if (engine::Object* o = ContorollerObject->find_child("UpitemController")) upitemcontroller = o->get_component<UpitemController>();
    if (engine::Object* o = ContorollerObject->find_child("ScreenController")) screencontroller = o->get_component<ScreenController>();
  }
  UI = engine::SceneManager::instance().find_any("UI");
  // Needs UI from the line above, since the boxes are searched below it.
  InitItem();
  auto& prefs = engine::Prefs::instance();
  // 9 is the default for a key that was never stored, and ItemGet compares against it; the
  // Thutorial_wait routines write 1.
  isThutorial_syokai = prefs.get_int("THUTORIAL_SYOKAI", 9);
  isThutorial_nikai = prefs.get_int("THUTORIAL_NIKAI", 9);
  isThutorial_sankai = prefs.get_int("THUTORIAL_SANKAI", 9);
}

void ItemController::set_frame(engine::Object* box, const std::string& sprite) {
  // An empty sprite name leaves the image as it is, so a scene that sets no focus sprites keeps
  // its box pictures.
  if (!engine::alive(box) || sprite.empty()) return;
  if (auto* img = box->get_component<engine::Image>()) img->src = sprite;
}

void ItemController::all_frames_off() {
  for (auto* b : ItemBoxs) set_frame(b, itemFocusOffSprite);
}

void ItemController::clear_all_flags() {
  for (int i = 0; i < 10; ++i) box_stat(i)[0] = box_stat(i)[1] = 0;
}

// Resets the flags of all boxes but `keep`, so at most one box is part-way through its tap cycle.
void ItemController::StatMake(int keep) {
  for (int i = 0; i < 10; ++i)
    if (i != keep) box_stat(i)[0] = box_stat(i)[1] = 0;
}

// Puts the bar into its starting state: finds the boxes, clears frames, flags and focus, wires the
// icons and runs the queued actions. Boxes that are not found stay null, and the loops over them
// allow for that.
void ItemController::InitItem() {
  isCompleteInit = false;
  engine::Object* itembox = engine::alive(UI) ? UI->find_child("Itembox") : nullptr;
  for (int i = 0; i < 10; ++i) ItemBoxs[size_t(i)] = itembox ? itembox->find_child("box" + std::to_string(i)) : nullptr;
  all_frames_off();
  clear_all_flags();
  ItemFocusObj = nullptr;
  if (engine::alive(Hiddenbox)) {
    for (auto& c : Hiddenbox->children()) {
      engine::Object* icon = c.get();
      // Icons are wired while they are in the hidden container; the handler sits on the icon's own
      // button, so it goes along into a box. The key {this, "ItemUse"} identifies the handler if
      // InitItem runs again.
      if (auto* b = icon->get_component<engine::Button>()) b->on_click.once({this, "ItemUse"}, [this, icon] { ItemUse(icon); });
    }
  }
  // Set before the queue runs, so the queued actions already see the bar as ready.
  isCompleteInit = true;
  // The queue is moved to a local first, so an action that queues another one does not change the
  // container being walked. The member is then assigned empty, as a moved-from container has no
  // guaranteed content; new entries wait for the next InitItem.
  auto queued = std::move(CompleteInitItems);
  CompleteInitItems = {};
  for (auto& [key, fn] : queued)
    if (fn) fn();
}

// The first action under a key wins and later ones are ignored. Actions are only stored here, even
// when initialisation is already complete, so a caller should look at isCompleteInit first.
void ItemController::AddCompleteInitItem(const std::string& key, std::function<void()> action) {
  if (CompleteInitItems.count(key)) return;
  CompleteInitItems[key] = std::move(action);
}

// A box counts as empty when it has no children, searched from box0 to box9. Null means that the
// bar is full or was not found.
engine::Object* ItemController::first_free_box() const {
  for (auto* b : ItemBoxs)
    if (engine::alive(b) && b->child_count() == 0) return b;
  return nullptr;
}

// Searches only the hidden container, so the icon of an item already in a box is not found and
// cannot be placed twice.
engine::Object* ItemController::icon_named(const std::string& name) const {
  return engine::alive(Hiddenbox) ? Hiddenbox->find_child(name) : nullptr;
}

void ItemController::SetOpacity(engine::Image* image, float alpha) {
  if (engine::alive(image)) image->color.a = alpha;
}

// The full pick-up. With `openWin` it also starts the conversation, plays the sound, lights the
// frame, moves the focus and opens the close-up; without it the icon just lands in a box. A full
// bar or an unknown name skips the placing, but the remaining steps still run.
void ItemController::ItemGet(engine::Object* item, const std::vector<engine::Object*>& delobj, bool openWin) {
  if (!item) return;
  // A copy rather than a reference, since it is used throughout, and `item` may itself be listed
  // in `delobj`.
  const std::string name = item->name();
  if (isThutorial_syokai == 9) start_routine(Thutorial_wait(), "Thutorial_wait");
  if (openWin) {
    // The pick-up conversation of every item is keyed "get_" + its name.
    const std::string conversation = "get_" + name;
    if (engine::alive(gamecontroller)) gamecontroller->SerifShow(conversation);
    SoundManager::Instance()->playSE("get");
  }
  engine::log::info("game", "{}", name);
  engine::Object* icon = icon_named(name);
  // Frames and the boxes' tap cycles change together: a box whose frame went off starts its
  // cycle again, so its next tap selects it rather than opening a close-up while another item
  // keeps the focus.
  all_frames_off();
  clear_all_flags();
  if (engine::Object* box = first_free_box(); box && icon) {
    icon->set_parent(box, false);
    icon->rect().pos = {0, 0};
    SetOpacity(box->get_component<engine::Image>(), 1.f);
    if (openWin) set_frame(box, itemFocusOnSprite);
  }
  if (openWin) {
    if (engine::alive(gamecontroller)) gamecontroller->WindowActiveObj = nullptr;
    ItemFocusObj = icon;
    if (engine::alive(upitemcontroller)) upitemcontroller->open(name);
  }
  if (queryManager) {
    // Only items with a record are updated, and a record that already says AVAILABLE or USED is
    // kept, so getting an item again does not turn USED back into AVAILABLE.
    if (queryManager->GetObjectDataSource(name)) {
      const std::string stat = queryManager->GetObjectData(name);
      if (stat != "AVAILABLE" && stat != "USED") queryManager->UpdObjectData(name, "AVAILABLE");
    }
  }
  // Last on purpose: the list may contain the picked object itself, which the steps above still
  // need.
  for (engine::Object* o : delobj)
    if (engine::alive(o)) o->destroy();
}

void ItemController::ItemGet(const std::string& name, const std::vector<engine::Object*>& delobj, bool openWin) {
  // A temporary object that carries nothing but the name. This works because the other overload
  // reads only the name and keeps no pointer to the item; that must stay so, as the object is gone
  // when this call returns.
  engine::Object stand_in(name);
  ItemGet(&stand_in, delobj, openWin);
}

void ItemController::ItemGetByName(std::string name, std::vector<engine::Object*> delobj, bool openWin) {
  ItemGet(name, delobj, openWin);
}
// Accepts the item as a name, an object or a component, the last standing for the object it sits
// on. Other kinds of value are ignored. The component pointer is tested because it is dereferenced
// here, while a null object is caught inside ItemGet.
void ItemController::ItemGetValue(engine::Value item, std::vector<engine::Object*> delobj, bool openWin) {
  if (auto* s = std::get_if<std::string>(&item)) ItemGet(*s, delobj, openWin);
  else if (auto* o = std::get_if<engine::Object*>(&item)) ItemGet(*o, delobj, openWin);
  else if (auto* c = std::get_if<engine::Component*>(&item); c && *c) ItemGet((*c)->object(), delobj, openWin);
}

// Stores the flag after a short wait and updates the member too, so later pick-ups in this scene
// no longer start the routine. The two routines below do the same for their own keys.
engine::Routine ItemController::Thutorial_wait() {
  co_await engine::wait_seconds(0.2f);
  engine::Prefs::instance().set_int("THUTORIAL_SYOKAI", 1);
  engine::Prefs::instance().save();
  isThutorial_syokai = 1;
}
engine::Routine ItemController::Thutorial_wait2() {
  co_await engine::wait_seconds(0.2f);
  engine::Prefs::instance().set_int("THUTORIAL_NIKAI", 1);
  engine::Prefs::instance().save();
  isThutorial_nikai = 1;
}
engine::Routine ItemController::Thutorial_wait3() {
  co_await engine::wait_seconds(0.2f);
  engine::Prefs::instance().set_int("THUTORIAL_SANKAI", 1);
  engine::Prefs::instance().save();
  isThutorial_sankai = 1;
}

// One tap on an icon. The flags of its box go from {0,0} to {1,0} (selected, has focus), to {0,1}
// (close-up opened), and back to {0,0} (focus released). Frames are switched off first and lit
// again in the first two steps only.
void ItemController::ItemUse(engine::Object* icon) {
  if (!engine::alive(icon)) return;
  all_frames_off();
  engine::Object* closeup = engine::alive(UpItem) ? UpItem->find_path("Hiddens/" + icon->name()) : nullptr;
  engine::Object* box = icon->parent();
  const int i = box_index(box);
  if (i < 0) return;
  // Tapping another box restarts the cycle of the previous one: with box 2 selected, a tap on box
  // 5 clears box 2 and counts as the first tap on box 5.
  StatMake(i);
  auto& st = box_stat(i);
  if (st[1]) {
    st[0] = st[1] = 0;
    ItemFocusObj = nullptr;
  } else if (st[0]) {
    st[0] = 0;
    st[1] = 1;
    set_frame(box, itemFocusOnSprite);
    // The close-up object is looked up only to decide whether there is something to open; without
    // one the tap still moves the cycle on.
    if (closeup && engine::alive(upitemcontroller)) upitemcontroller->open(icon->name());
  } else {
    st[0] = 1;
    set_frame(box, itemFocusOnSprite);
    ItemFocusObj = icon;
  }
}

// Consumes the item: frame, flags and focus are cleared and the icon is destroyed. The frame is
// handled first, while the icon still knows its box.
void ItemController::ItemUsed(engine::Object* icon) {
  if (!engine::alive(icon)) return;
  set_frame(icon->parent(), itemFocusOffSprite);
  clear_all_flags();
  if (ItemFocusObj == icon) ItemFocusObj = nullptr;
  // Leave the box at once, so the box counts as empty within this frame.
  icon->set_parent(nullptr, false);
  icon->destroy();
  all_frames_off();
}

// Takes the item out of its box but keeps the icon by returning it to the hidden container, where
// icon_named can find it for another pick-up.
void ItemController::ItemUsedWithoutDestroy(engine::Object* icon) {
  if (!engine::alive(icon)) return;
  set_frame(icon->parent(), itemFocusOffSprite);
  clear_all_flags();
  if (engine::alive(Hiddenbox)) {
    icon->set_parent(Hiddenbox, false);
    icon->rect().pos = {0, 0};
  }
  ItemFocusObj = nullptr;
}

// Ends the selection while the icon stays in its box. ItemFocusObj is not touched here.
void ItemController::ItemUsedWithoutConsume(engine::Object* icon) {
  if (!engine::alive(icon)) return;
  set_frame(icon->parent(), itemFocusOffSprite);
  clear_all_flags();
}

// A quiet pick-up: the icon is placed and the controller's active window object is cleared, with
// no conversation, sound, focus or record update. `item` itself is only read for its name.
void ItemController::ItemGetWithoutDestroy(engine::Object* item) {
  if (!item) return;
  engine::Object* icon = icon_named(item->name());
  if (engine::Object* box = first_free_box(); box && icon) {
    icon->set_parent(box, false);
    icon->rect().pos = {0, 0};
  }
  if (engine::alive(gamecontroller)) gamecontroller->WindowActiveObj = nullptr;
}

// Places the icon only and, unlike ItemGetWithoutDestroy, leaves WindowActiveObj as it is.
void ItemController::ItemGetWithoutUpWindow(engine::Object* item) {
  engine::log::info("game", "item === {}", item ? item->name() : std::string("null"));
  if (!item) return;
  engine::Object* icon = icon_named(item->name());
  if (engine::Object* box = first_free_box(); box && icon) {
    icon->set_parent(box, false);
    icon->rect().pos = {0, 0};
  }
}

// Places an icon by name alone and writes nothing to the object records. An unknown name or a full
// bar does nothing.
void ItemController::ItemGetOnStart(const std::string& name) {
  if (name.empty()) return;
  engine::Object* icon = icon_named(name);
  if (engine::Object* box = first_free_box(); box && icon) {
    icon->set_parent(box, false);
    icon->rect().pos = {0, 0};
  }
}

// `index` picks among the boxes holding that name, in box order. With "key", "coin", "key" in the
// first three boxes, ("key", 1) returns the icon in the third. Negative or too large indexes give
// null, and just the first child of each box is considered.
engine::Object* ItemController::getItemInfoWithName(const std::string& objname, int index) {
  std::vector<engine::Object*> matches;
  for (auto* b : ItemBoxs) {
    if (!engine::alive(b) || b->child_count() == 0) continue;
    engine::Object* first = b->child(0);
    const std::string n = first->name().empty() ? std::string("NAME is NULL!") : first->name();
    if (n == objname) matches.push_back(first);
  }
  return index >= 0 && index < int(matches.size()) ? matches[size_t(index)] : nullptr;
}

// With an index above 0 this asks for several of the same item: ("key", 1) is true only if at
// least two are held.
bool ItemController::checkItemExistWithName(const std::string& objname, int index) {
  return getItemInfoWithName(objname, index) != nullptr;
}

engine::Object* ItemController::createItemWithName(const std::string& name) {
  if (name.empty()) return nullptr;
  return engine::SceneManager::instance().create_root(name);
}

// Affects the icons that are in boxes at this moment; one placed afterwards keeps its own setting.
void ItemController::ItemAllInteractableNO() {
  for (auto* b : ItemBoxs)
    if (engine::alive(b))
      for (auto& c : b->children())
        if (auto* btn = c->get_component<engine::Button>()) btn->interactable = false;
}

void ItemController::ItemAllInteractableYES() {
  for (auto* b : ItemBoxs)
    if (engine::alive(b))
      for (auto& c : b->children())
        if (auto* btn = c->get_component<engine::Button>()) btn->interactable = true;
}

void ItemController::bind(engine::Binder<ItemController>& b) {
  b.ref<&ItemController::UpItem>("UpItem")
      .ref<&ItemController::Hiddenbox>("Hiddenbox")
      .ref<&ItemController::box0>("box0")
      .ref<&ItemController::box1>("box1")
      .ref<&ItemController::box2>("box2")
      .ref<&ItemController::box3>("box3")
      .ref<&ItemController::box4>("box4")
      .ref<&ItemController::box5>("box5")
      .ref<&ItemController::box6>("box6")
      .ref<&ItemController::box7>("box7")
      .ref<&ItemController::box8>("box8")
      .ref<&ItemController::box9>("box9")
      .field<&ItemController::itemFocusOnSprite>("itemFocusOnSprite")
      .field<&ItemController::itemFocusOffSprite>("itemFocusOffSprite")
      .field<&ItemController::isItem1_Stat>("isItem1_Stat")
      .field<&ItemController::isItem2_Stat>("isItem2_Stat")
      .field<&ItemController::isItem3_Stat>("isItem3_Stat")
      .field<&ItemController::isItem4_Stat>("isItem4_Stat")
      .field<&ItemController::isItem5_Stat>("isItem5_Stat")
      .field<&ItemController::isItem6_Stat>("isItem6_Stat")
      .field<&ItemController::isItem7_Stat>("isItem7_Stat")
      .field<&ItemController::isItem8_Stat>("isItem8_Stat")
      .field<&ItemController::isItem9_Stat>("isItem9_Stat")
      .field<&ItemController::isItem10_Stat>("isItem10_Stat")
      .inject<&ItemController::queryManager>("QueryManager", "queryManager")
      .inject<&ItemController::gamecontroller>("gameController", "gamecontroller")
      .method<&ItemController::ItemGetValue>("ItemGet")
      .method<&ItemController::ItemGetByName>("ItemGetByName")
      .method<&ItemController::ItemUse>("ItemUse")
      .method<&ItemController::ItemUsed>("ItemUsed")
      .method<&ItemController::ItemUsedWithoutDestroy>("ItemUsedWithoutDestroy")
      .method<&ItemController::ItemUsedWithoutConsume>("ItemUsedWithoutConsume")
      .method<&ItemController::ItemGetOnStart>("ItemGetOnStart")
      .method<&ItemController::getItemInfoWithName>("getItemInfoWithName")
      .method<&ItemController::checkItemExistWithName>("checkItemExistWithName")
      .method<&ItemController::ItemAllInteractableNO>("ItemAllInteractableNO")
      .method<&ItemController::ItemAllInteractableYES>("ItemAllInteractableYES")
      .method<&ItemController::Thutorial_wait>("Thutorial_wait")
      .method<&ItemController::Thutorial_wait2>("Thutorial_wait2")
      .method<&ItemController::Thutorial_wait3>("Thutorial_wait3")
      .property<&ItemController::isCompleteInit>("isCompleteInit")
      .property<&ItemController::ItemFocusObj>("ItemFocusObj");
}

}  // namespace game
