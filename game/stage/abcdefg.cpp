/*
 * Gives a screen area its behaviour from data rows matched to scene objects by name.
 * InitDataSource fetches the rows for the class name, puts pointer triggers on the matching
 * objects in the area and its windows, and finishes with objInit, which hands out saved states and
 * stage settings. A tap then runs through action to actionTask, where the row's action word
 * decides between opening a window, picking up an item and running a gimmick. GoNext handles moves
 * to another screen, asking ShouldMove, NextSection and NextRow.
 */
#include "game/stage/abcdefg.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/area_rows.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

ABCDEFG::ABCDEFG() {
  for (auto& s : STATUSLIST)
    for (auto& c : OBJCHECK) itemUseStore[s][c] = false;
}

std::string ABCDEFG::class_name() const { return type_name(); }

// Defaults used by GoNext: no move is refused, and each key leads to section 0, row 0.
int ABCDEFG::NextSection(const std::string&) { return 0; }
int ABCDEFG::NextRow(const std::string&) { return 0; }
bool ABCDEFG::ShouldMove(const std::string&) { return true; }

// The class name picks the holder: class A looks for "Hiddens/WinA" below UpWindow.
engine::Object* ABCDEFG::window_holder() const {
  return engine::alive(UpWindow) ? UpWindow->find_path("Hiddens/Win" + class_name()) : nullptr;
}

// The first row of that name wins. The pointer goes into sourceStore and is dead once
// InitDataSource refills it.
const ObjectDataSource* ABCDEFG::row_named(std::string_view name) const {
  for (auto& r : sourceStore)
    if (r.name == name) return &r;
  return nullptr;
}

void ABCDEFG::start() {
  TAG = class_name();
  isCompleteStart = false;
  for (const char* key : {"next", "next2"}) {
    engine::Object* child = obj().find_child(key);
    auto* button = child ? child->get_component<engine::Button>() : nullptr;
    if (!button) continue;
    std::string k = key;
    button->on_click.add({this, key}, [this, k] { GoNext(k); });
  }
  if (!obj().get_component<engine::CanvasGroup>()) obj().add_component<engine::CanvasGroup>();
  if (onCompleteStart) {
    // Called through a copy, so the callback may replace or clear onCompleteStart while it runs.
    // isCompleteStart is still false at that point.
    auto fn = onCompleteStart;
    fn();
  }
  isCompleteStart = true;
}

// Reuses a trigger the object already has, so running InitDataSource again adds no second
// component.
void ABCDEFG::attachTrigger(engine::Object* o) {
  auto* t = o->get_component<engine::PointerTrigger>();
  if (!t) t = o->add_component<engine::PointerTrigger>();
  t->on_pointer_down.once({this, "action"}, [this](engine::Vec2 p) { action(p); });
  objectStore.emplace(o->name(), o);
}

// The script is chosen by object name: a child "key" gets "get_key" if that class is registered,
// otherwise get_item_common. An object that already carries the script is left alone.
void ABCDEFG::attachGetItemScript(engine::Object* child, const ObjectDataSource&) {
  std::string cls = "get_" + child->name();
  if (!engine::Registry::instance().find(cls)) {
    engine::log::warn("game", "{}: no pick-up script {} is registered; get_item_common takes it", child->name(), cls);
    cls = "get_item_common";
  }
  for (auto& c : child->components())
    if (engine::alive(c.get()) && c->type_name() == cls) return;
  engine::Registry::instance().add_to(child, cls);
}

void ABCDEFG::InitDataSource() {
  sourceStore = queryManager ? queryManager->GetObjectWithSection(class_name()) : std::vector<ObjectDataSource>{};
  for (auto& row : sourceStore) {
    engine::Object* child = obj().find_child(row.name);
    if (!child) continue;
    attachTrigger(child);
    if (row.action_data == "Get") attachGetItemScript(child, row);
  }
  // Windows are found by row name plus suffix: row "box" with a suffix "_2" means "w_box_2". Each
  // window is searched for objects of all the section's rows, since it may contain things other
  // than its namesake.
  if (engine::Object* holder = window_holder()) {
    for (auto& row : sourceStore) {
      for (auto& suffix : SUFIXLIST) {
        engine::Object* win = holder->find_child("w_" + row.name + suffix);
        if (!win) continue;
        for (auto& inner : sourceStore) {
          engine::Object* child = win->find_child(inner.name);
          if (!child) continue;
          attachTrigger(child);
          if (inner.action_data == "Get") {
            engine::log::info("game", "{}", row.name);
            attachGetItemScript(child, inner);
          }
        }
      }
    }
  }
  // Comes last so that pick-up scripts attached above also receive the Init call.
  objInit();
}

void ABCDEFG::recursion(engine::Object* root) {
  if (!root) return;
  // The children are listed first, because an Init call may add or destroy some during the walk.
  std::vector<engine::Object*> kids;
  for (auto& c : root->children()) kids.push_back(c.get());
  for (engine::Object* d : kids) {
    if (!engine::alive(d)) continue;
    std::string name = d->name();
    // Cutting the prefix lets a window share its object's row: "w_box" is given the stat of "box".
    if (auto at = name.find("w_"); at != std::string::npos) name.erase(at, 2);
    if (const ObjectDataSource* row = row_named(name)) engine::call_all(d, "Init", {row->stat});
    recursion(d);
  }
}

// Stage rows come after the Init calls, so they override what the scripts have just shown or
// hidden.
void ABCDEFG::objInit() {
  recursion(&obj());
  recursion(window_holder());
  apply_stage_rows();
}

void ABCDEFG::apply_stage_rows() {
  const std::string me = class_name();
  if (me.size() != 1) return;  // the item close-up has no rows
  const int st = stage_no();
  // Rows apply in table order, so the later of two rows for the same path and setting wins.
  for (const AreaStageRow& row : area_stage_rows()) {
    if (row.area != me[0] || row.stage != st) continue;
    if (row.what == AreaStageRow::What::shown) set_shown(row.path, row.on);
    else set_raycast(row.path, row.on);
  }
}

// The object acted on is the one the raycast hits, which need not be the one whose trigger fired.
void ABCDEFG::action(engine::Vec2 pointer) {
  engine::Object* hit = engine::PointerInput::instance().raycast(pointer);
  if (hit) actionTask(hit);
}

void ABCDEFG::actionTask(engine::Object* target) {
  if (!target) return;
  const ObjectDataSource* found = row_named(target->name());
  if (!found) return;
  // A copy, because the scripts called below could cause sourceStore to be refilled and leave the
  // pointer dangling.
  const ObjectDataSource row = *found;
  if (row.name == "a_window_input_box" && queryManager && queryManager->GetObjectData(row.name) == "OPEN") {
    // An opened window lock: the tap is the window's own.
    engine::Object window("a_window");
    // Only the temporary's name counts here: it selects the row "a_window".
    actionTask(&window);
    return;
  }
  // Collected beforehand, as the calls below may add or remove components; each pointer is checked
  // again before use.
  std::vector<engine::Component*> scripts;
  for (auto& c : target->components())
    if (engine::alive(c.get())) scripts.push_back(c.get());

  if (row.action_data == "Win") {
    // Every PrepareTask runs before the check, so CheckExec sees what they prepared.
    for (auto* c : scripts)
      if (engine::alive(c) && engine::has_method(c, "PrepareTask")) engine::call(c, "PrepareTask");
    // Only the first script with a CheckExec is asked. An explicit false stops the opening; a
    // failed call or a result that is not a bool counts as consent.
    for (auto* c : scripts) {
      if (!engine::alive(c) || !engine::has_method(c, "CheckExec")) continue;
      auto r = engine::call(c, "CheckExec");
      if (auto* b = std::get_if<bool>(&r.value); r && b && !*b) return;
      break;
    }
    // One hook that refuses is enough to keep the window shut.
    for (auto* hook : StageEventHooks)
      if (hook && !hook->ShouldResponse(&obj(), row.name)) return;
    if (upwinController) upwinController->push(row.name, "w_");
  } else if (row.action_data == "Get") {
    std::vector<engine::Object*> delobj;
    // A false from ShouldTask abandons the pick-up, but scripts earlier in the list have already
    // run their OptionalTask. If several scripts supply a list of objects to delete, the last one
    // is used.
    for (auto* c : scripts) {
      if (!engine::alive(c)) continue;
      if (engine::has_method(c, "ShouldTask")) {
        auto r = engine::call(c, "ShouldTask");
        if (auto* b = std::get_if<bool>(&r.value); r && b && !*b) return;
      }
      auto prop = engine::get_property(c, "DeleteObjects");
      if (!prop) prop = engine::get_property(c, "Delobjctes");
      if (prop) {
        auto* list = std::get_if<std::vector<engine::Object*>>(&*prop);
        delobj = list ? *list : std::vector<engine::Object*>{};
      }
      if (engine::has_method(c, "OptionalTask")) engine::call(c, "OptionalTask");
    }
    if (itemController) itemController->ItemGet(target, delobj, true);
  } else if (row.action_data == "Gimmick") {
    // The push has to come first, since the lookup expects the window under "Show". Only the first
    // script with a Gimmick method is called.
    if (upwinController) upwinController->push(row.name, "w_");
    engine::Object* shown = engine::alive(UpWindow) ? UpWindow->find_path("Show/w_" + row.name) : nullptr;
    if (shown)
      for (auto& c : shown->components())
        if (engine::alive(c.get()) && engine::has_method(c.get(), "Gimmick")) {
          engine::call(c.get(), "Gimmick");
          break;
        }
  }
  // "Use", "SwitchScreen" and any other word: the objects' own scripts act.
}

void ABCDEFG::GoNext(const std::string& Key) {
  // Asked before the sound, so a refused move is silent.
  if (!ShouldMove(Key)) return;
  SoundManager::Instance()->playSE("move");
  if (screenController) screenController->SwitchScreen(NextSection(Key), NextRow(Key));
}

// The controller's number counts only when above 0; otherwise the stage manager's is used, or 0
// when there is none.
int ABCDEFG::stage_no() const {
  if (engine::alive(gameController) && gameController->StageNo > 0) return gameController->StageNo;
  StageManager* sm = StageManager::Find();
  return sm ? sm->stageno : 0;
}

StageCommon* ABCDEFG::stage_script() const { return services ? services->stage() : nullptr; }

void ABCDEFG::set_shown(std::string_view path, bool on) {
  if (engine::Object* o = obj().find_path(path)) o->set_active(on);
}

void ABCDEFG::set_raycast(std::string_view path, bool on) {
  if (engine::Object* o = obj().find_path(path))
    if (auto* img = o->get_component<engine::Image>()) img->raycast_target = on;
}

void ABCDEFG::show_area(char letter, bool left, bool right, bool bottom, const std::function<void()>& extras) {
  if (screenController) {
    if (engine::alive(screenController->LeftBtn)) screenController->LeftBtn->set_active(left);
    if (engine::alive(screenController->RightBtn)) screenController->RightBtn->set_active(right);
    if (engine::alive(screenController->BottomBtn)) screenController->BottomBtn->set_active(bottom);
  }
  // Areas are passed as numbers from 0, so 'A' gives 0 and 'C' gives 2.
  if (StageCommon* st = stage_script()) st->OnMovedScreen(int(letter - 'A'));
  // Runs after the buttons and the stage script, so it can override both, but MoveMode is set
  // afterwards and ends as Back whatever it does.
  if (extras) extras();
  if (screenController) screenController->MoveMode = CenterMoveMode::Back;
}

void ABCDEFG::bind(engine::Binder<ABCDEFG>& b) {
  b.inject<&ABCDEFG::services>("StageServices")
      .after_inject(&take_controllers<ABCDEFG>)
      .inject<&ABCDEFG::hintController>("hintController")
      .inject<&ABCDEFG::Screen>("Screen")
      .inject<&ABCDEFG::UpWindow>("UpWindow")
      .inject<&ABCDEFG::UpItem>("UpItem")
      .inject<&ABCDEFG::Game>("Game")
      .method<&ABCDEFG::InitDataSource>("InitDataSource")
      .method<&ABCDEFG::OnShowScreen>("OnShowScreen")
      .method<&ABCDEFG::OnAttachScript>("OnAttachScript")
      .method<&ABCDEFG::GoNext>("GoNext")
      .method<&ABCDEFG::actionTask>("actionTask")
      .method<&ABCDEFG::objInit>("objInit")
      .property<&ABCDEFG::isCompleteStart>("isCompleteStart");
}

}  // namespace game
