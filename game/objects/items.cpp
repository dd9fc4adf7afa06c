/*
 * Applies each item's saved state word at stage entry and carries out what taps, button presses
 * and combinations do to it. The InitTask methods list the item's dependents first, since
 * Delobjctes is what ItemGet later receives. A combination enters through Select, after the item
 * used has left its box: state words are written, then a new item or a conversation follows. The
 * hairpin and the lilies are two ends of one combination, and both finish by having RefreshLilies
 * rebuild the flowers from the state words.
 */
#include "game/objects/items.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stages/stage1.hpp"

namespace game {

// A word other than these two, as for an item not yet taken, leaves the object where it is.
void item_base::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "USED") {
    dispose();
  } else if (stat == "AVAILABLE") {
    // The object's name picks the item, because this script is shared by different items;
    // item_restore goes by its script name instead.
    if (engine::alive(itemController)) itemController->ItemGet(obj().name(), Delobjctes, false);
    dispose();
  }
}

void item_pod::InitTask(const std::string& stat) {
  AddAutoDependence();
  // A held teapot is only removed here; unlike item_base, nothing is handed to ItemGet.
  if (stat == "USED" || stat == "AVAILABLE") dispose();
}

// True lets the tap go on to its usual result, where item_chopsticks returns false to stop it.
bool item_pod::CheckExec() {
  dispose();
  return true;
}

// The open lid is recorded in three places: the close-up's two objects, the inventory icon and the
// stage. A missing icon or stage skips only its own step.
void item_pod::OpenPod() {
  objects::se("cup");
  objects::shown(openPod, true);
  objects::shown(closePod, false);
  // The teapot in the inventory shows its lid open too.
  if (engine::Object* box = engine::SceneManager::instance().find_any("Itembox"))
    if (engine::Object* icon = box->find_descendant("item_pod"))
      if (auto* img = icon->get_component<engine::Image>()) img->src = kOpenIcon;
  // This flag is a member of the Stage1 object; no state word is written here.
  if (Stage1* st = services ? services->stage_as<Stage1>() : nullptr) st->openPod = true;
}

void item_pod::bind(engine::Binder<item_pod>& b) {
  b.ref<&item_pod::openPod>("openPod")
      .ref<&item_pod::closePod>("closePod")
      .method<&item_pod::OpenPod>("OpenPod")
      .method<&item_pod::InitTask>("InitTask");
}

void item_chopsticks::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "USED" || stat == "AVAILABLE") dispose();
}

bool item_chopsticks::CheckExec() {
  // A tap may come before the stage-entry wait has listed the bundle's twin.
  if (Delobjctes.empty()) AddAutoDependence();
  objects::talk(gameController, "st01_get_chopsticks");
  objects::se("get");
  // The bundle's own name is never given to ItemGet: the four pairs are named one by one, each
  // with the same dependents.
  if (engine::alive(itemController))
    for (const char* pair : {"item_chopsticks_01", "item_chopsticks_02", "item_chopsticks_03", "item_chopsticks_04"})
      itemController->ItemGet(std::string(pair), Delobjctes, false);
  dispose();
  // The pairs are in the inventory now: no close-up of a tray that no longer holds them.
  return false;
}

void item_chopsticks::bind(engine::Binder<item_chopsticks>& b) { b.method<&item_chopsticks::InitTask>("InitTask"); }

// The subclass names its window or screen in dependents(), which therefore has to run before
// Delobjctes is passed on.
void item_restore::InitTask(const std::string& stat) {
  dependents();
  if (stat == "USED") {
    dispose();
  } else if (stat == "AVAILABLE") {
    if (engine::alive(itemController)) itemController->ItemGet(type_name(), Delobjctes, false);
    dispose();
  }
}

// own() is the half this script sits on and TargetItemName() the half used on it: for item_take
// they are item_take and item_chokokuto.
void carving_common::Select() {
  setItemState("USED");
  UseDependItem(own());
  // Taps are blocked from here until just before the new item arrives, so none can land while both
  // halves are gone. Each path below has to lift the blocker.
  blocker(true);
  // Without a fader the same steps run at once and in the same order.
  if (!engine::alive(Fade)) {
    if (engine::alive(upitemController)) upitemController->close();
    blocker(false);
    get_item("item_taketonbo", true);
    return;
  }
  // The old close-up is closed in the first step because get_item opens a new one in the second,
  // which a later close() would shut.
  Fade->Chain([this] { if (engine::alive(upitemController)) upitemController->close(); },
              [this] {
                blocker(false);
                get_item("item_taketonbo", true);
              });
}

void item_take::InitTask(const std::string& stat) {
  AddAutoDependence();
  restore_item(stat);
}

// Area D is given outright here, where the other combining items use the automatic look-up.
void item_keisandoriru::InitTask(const std::string& stat) {
  AddDependence(WinType::D, "");
  restore_item(stat);
}

void item_net::InitTask(const std::string& stat) {
  AddAutoDependence();
  restore_item(stat);
}

void item_suika::InitTask(const std::string& stat) {
  AddAutoDependence();
  restore_item(stat);
}

// Shared by both sides of the combination, so a lily gets the same conversation whichever close-up
// was open. Other names give an empty key, which callers take as nothing to say.
std::string item_hairpin::lily_conversation(const std::string& lily) {
  if (lily == "item_yuri") return "STAGE10_白百合加";
  if (lily == "item_yuri2") return "STAGE10_桃百合加";
  if (lily == "item_yuri3") return "STAGE10_黄百合加";
  return {};
}

// Naming whatever is selected makes the name check match any item and leaves the real choice to
// ShouldExec.
std::string item_hairpin::TargetItemName() {
  const std::string f = FocusItemName();
  return f.empty() ? "N/A" : f;
}

// A wrong item has already matched by name, so it is refused here: NotSelect is called directly,
// and false stops the tap before the item leaves its box.
bool item_hairpin::ShouldExec(const std::string& name) {
  if (name == "item_yuri" || name == "item_yuri2" || name == "item_yuri3") return true;
  NotSelect();
  return false;
}

void item_hairpin::Select() {
  // PreSelect stored the name while the lily was still in its box. For item_yuri2, its word
  // becomes "USED", the conversation is STAGE10_桃百合加 and Pink appears.
  setItemState("USED", lily_);
  if (const std::string key = lily_conversation(lily_); !key.empty()) objects::talk(gameController, key);
  // Comes after the state word is written, because the flowers are worked out from it.
  RefreshLilies();
  lily_.clear();
}

// Nothing is remembered between calls, so this may be repeated at any time. The inventory copy is
// told to reload only if the hairpin is in a box.
void item_hairpin::RefreshLilies() {
  objects::shown(White, objects::state_of(queryManager, "item_yuri") == "USED");
  objects::shown(Pink, objects::state_of(queryManager, "item_yuri2") == "USED");
  objects::shown(Yellow, objects::state_of(queryManager, "item_yuri3") == "USED");
  if (engine::Object* copy = held("item_hairpin")) engine::call_all(copy, "Reload");
}

void item_hairpin::InitTask(const std::string& stat) {
  AddDependence(WinType::A, "w_a_tunacan");
  restore_item(stat);
  // Runs after restore_item, so that an icon just put back can be found by held().
  RefreshLilies();
}

void item_hairpin::bind(engine::Binder<item_hairpin>& b) {
  b.ref<&item_hairpin::White>("White")
      .ref<&item_hairpin::Pink>("Pink")
      .ref<&item_hairpin::Yellow>("Yellow")
      .method<&item_hairpin::RefreshLilies>("RefreshLilies");
}

void item_yuri_common::start() {
  // The hairpin is never used up from the lily's side: the button matches without consuming.
  if (auto* b = obj().get_component<engine::Button>()) b->on_click.add({this, "Check2"}, [this] { Check2(); });
}

// The three lilies share this code; type_name() tells them apart.
void item_yuri_common::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "AVAILABLE" && engine::alive(itemController)) itemController->ItemGet(type_name(), {}, false);
}

void item_yuri_common::Select() {
  // This name selects both the item to use up and the conversation.
  const std::string me = obj().name();
  UseDependItem(me);
  if (engine::alive(upitemController)) upitemController->close();
  if (const std::string key = item_hairpin::lily_conversation(me); !key.empty()) objects::talk(gameController, key);
  // The hairpin's close-up is refreshed after the lily is used and before it is opened below, so
  // it appears with the new flower.
  if (engine::Object* pin = RefItem("item_hairpin"))
    if (auto* hairpin = pin->get_component<item_hairpin>()) hairpin->RefreshLilies();
  if (engine::alive(upitemController)) upitemController->open(std::string("item_hairpin"));
}

// Stage 2: the morning-glory diary
void item_diary::InitTask(const std::string& stat) {
  AddAutoDependence();
  if (stat == "USED" || stat == "AVAILABLE") dispose();
}

bool item_diary::CheckExec() {
  dispose();
  return true;
}

// The close-up makes way for a window in area A; the prefix "w_" and the name together give
// w_a_item_diary.
void item_diary::OpenPage() {
  objects::se("pera");
  if (engine::alive(upitemController)) upitemController->close();
  if (engine::alive(upwinController)) upwinController->push("a_item_diary", "w_", true, "", std::string("A"));
}

void item_diary::bind(engine::Binder<item_diary>& b) {
  b.method<&item_diary::OpenPage>("OpenPage").method<&item_diary::InitTask>("InitTask");
}

// Stage 4: Ichiro's bat case.
void item_batcase::start() {
  opened = obj().find_child("opened");
  closed = obj().find_child("closed");
  item_bat = obj().find_child("item_bat");
  lock = obj().find_child("d_batcase_inputbox");
}

void item_batcase::update() {
  // The lock's state is looked up a few times a second, not every frame: each look-up is a query.
  poll_ -= engine::Time::delta_time();
  // poll_ starts at 0, so the first frame looks the state up at once. After that, at 60 frames a
  // second, about one frame in twelve does.
  if (poll_ > 0) return;
  poll_ = 0.2f;
  const bool open = objects::state_of(queryManager, "d_batcase_inputbox") == "OPEN";
  objects::shown(opened, open);
  objects::shown(closed, !open);
  objects::shown(lock, !open);
  // The bat may already have been taken and be gone, hence the check.
  if (engine::alive(item_bat)) item_bat->set_active(open);
}

// Bases without a script name, item_restore and carving_common, are not listed; a new item script
// needs its line here.
void register_items(engine::Registry& r) {
  r.add<item_base>();
  r.add<item_pod>();
  r.add<item_chopsticks>();
  r.add<item_coin>();
  r.add<item_batcase>();
  r.add<item_cable>();
  r.add<item_bighasami>();
  r.add<item_mushikago>();
  r.add<item_chokokuto>();
  r.add<item_take>();
  r.add<item_enpitsu>();
  r.add<item_keisandoriru>();
  r.add<item_net>();
  r.add<item_suika>();
  r.add<item_hairpin>();
  r.add<item_yuri_common>();
  r.add<item_yuri>();
  r.add<item_yuri2>();
  r.add<item_yuri3>();
  // Stage 2: the morning-glory diary
  r.add<item_diary>();
}

}  // namespace game
