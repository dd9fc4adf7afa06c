/*
 * Gathers the item close-ups under one hidden parent, then shuttles one at a time between Hiddens
 * and Show. The shared state is currentObjectName: item_move finds the object to move by it, and
 * an empty name means nothing is open. InitItemDataSource has to run before open, since it fills
 * Show and Hiddens, and it schedules objInit for half a second later.
 */
#include "game/stage/upitem_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/util/extensions.hpp"

#include <set>

namespace game {

namespace {
template <typename... A>
void say(const char* op, fmt::format_string<A...> f, A&&... a) {
  engine::log::info("game", "UpitemController/{}{}", op, fmt::format(f, std::forward<A>(a)...));
}
}  // namespace

void UpitemController::InitItemDataSource() {
  std::vector<engine::Object*> containers;
  if (engine::alive(UpItem))
    for (auto& c : UpItem->children())
      if (c->get_component<SplitHidden>()) containers.push_back(c.get());
  engine::Object* holder = engine::alive(UpItem) ? UpItem->find_child("Hiddens") : nullptr;

  struct Entry {
    engine::Object* obj;
    engine::Object* container;
  };
  // The list is completed before anything is reparented, because set_parent changes the child
  // lists being walked here.
  std::vector<Entry> all;
  for (auto* box : containers)
    for (auto& c : box->children()) all.push_back({c.get(), box});
  auto first_of_each = IEnumerableExtensions::Distinct(all, [](const Entry& e) { return e.obj->name(); });
  std::set<engine::Object*> kept;
  for (auto& e : first_of_each) kept.insert(e.obj);
  if (holder) {
    for (auto& e : first_of_each) e.obj->set_parent(holder, false);
    // Duplicates get their container's name as a suffix, so find_child can tell them apart. If
    // "key" sits in both P and Q and Distinct keeps the one from P, the one from Q becomes
    // "key_Q".
    for (auto& e : all) {
      if (kept.count(e.obj)) continue;
      e.obj->set_name(e.obj->name() + "_" + e.container->name());
      e.obj->set_parent(holder, false);
    }
  }
  // This comes after the move, since a child still inside a container would go with it.
  for (auto* box : containers) box->destroy();

  sourceStore = queryManager ? queryManager->GetObjectWithNone() : std::vector<ObjectDataSource>{};
  if (engine::alive(UpItem)) {
    Show = UpItem->find_child("Show");
    Hiddens = UpItem->find_child("Hiddens");
    Close = UpItem->find_child("Close");
  }
  if (engine::alive(Close))
    if (auto* b = Close->get_component<engine::Button>())
      b->on_click.once({this, "close"}, [this] {
        close();
        SoundManager::Instance()->playSE("up");
      });
  if (Hiddens) attachActionsUpitem(Hiddens, sourceStore);
  if (engine::alive(UpItem)) UpItem->set_active(false);
  // The delay places objInit's pass over Hiddens after the triggers and scripts attached above.
  engine::Timers::instance().after(object(), 0.5f, false, [this] { objInit(); }, this, "objInit");
}

void UpitemController::attachActionsUpitem(engine::Object* holder, const std::vector<ObjectDataSource>& rows) {
  if (!holder) return;
  for (auto& row : rows) {
    if (row.action_data != "Get") continue;
    // A row "box" covers two possible close-ups, "box" and "box_unlock"; either may be absent.
    // Rows whose action is not "Get" were skipped above.
    for (const std::string& name : {row.name, row.name + "_unlock"}) {
      engine::Object* closeup = holder->find_child(name);
      if (!closeup) continue;
      std::vector<engine::Object*> kids;
      for (auto& c : closeup->children()) kids.push_back(c.get());
      for (auto* child : kids) {
        // Children without an object row are left alone; this test also guards the dereference
        // below.
        if (!row_named(child->name())) continue;
        attachTrigger(child);
        attachGetItemScript(child, *row_named(child->name()));
      }
      // The class is chosen by the row name, not the close-up name, so "box_unlock" gets the same
      // script as "box". A row with no registered class of its own falls back to "item_base".
      std::string cls = engine::Registry::instance().find(row.name) ? row.name : std::string("item_base");
      // A close-up that already carries a live script of this class does not get a second one.
      bool has = false;
      for (auto& c : closeup->components())
        if (engine::alive(c.get()) && c->type_name() == cls) has = true;
      if (!has) engine::Registry::instance().add_to(closeup, cls);
    }
  }
}

void UpitemController::objInit() {
  // An empty store is logged but does not stop the pass; a missing holder does.
  if (sourceStore.empty()) say("objInit", ": （例外）「sourceStore」のデーターが取得できていない可能性があります。");
  engine::Object* holder = engine::alive(UpItem) ? UpItem->find_child("Hiddens") : nullptr;
  if (!holder) {
    say("objInit", ": （例外）「UpItem/Hiddens」が取得できませんでした。");
    return;
  }
  recursion(holder);
}

// The refusals come before any change, so a rejected name leaves the current close-up open. After
// them the order matters: close needs the old name to put that object away, and item_move needs
// the new one to find its object.
void UpitemController::open(std::optional<std::string> objectName) {
  if (!objectName) {
    say("open", ": （例外）オブジェクト名がNULLです。");
    return;
  }
  if (*objectName == currentObjectName) {
    say("open", ": （例外）このアイテム名はすでにopenしています。");
    return;
  }
  if (!engine::alive(Hiddens)) {
    say("open", ": （例外）HiddensがNULLです。");
    return;
  }
  if (!engine::alive(Show)) {
    say("open", ": （例外）ShowがNULLです。");
    return;
  }
  if (engine::alive(gameController) && engine::alive(gameController->bloker)) gameController->bloker->BlokerShow();
  // Copied because close clears the field; the delegate gets "" here when nothing was open.
  const std::string old = currentObjectName;
  close();
  if (upitemDelegate) upitemDelegate->HookEventOnOpenPrev(this, old, *objectName);
  currentObjectName = *objectName;
  item_move("open", Hiddens, Show);
  if (engine::alive(UpItem)) UpItem->set_active(true);
}

void UpitemController::open_by_name(engine::Value objectName) {
  // A value that holds no string becomes nullopt, which open logs and refuses.
  if (auto* s = std::get_if<std::string>(&objectName)) open(*s);
  else open(std::nullopt);
}

void UpitemController::close() {
  if (engine::alive(UpItem)) UpItem->set_active(false);
  // The name is cleared after the move, which looks the object up by it. With nothing open,
  // item_move logs and returns, so a repeated close is harmless.
  item_move("close", Show, Hiddens);
  currentObjectName.clear();
}

void UpitemController::item_move(const char* op, engine::Object* src, engine::Object* dst) {
  if (!engine::alive(src) || !engine::alive(dst)) {
    say(op, ": （例外）「src」, または「dst」がNULLです。");
    return;
  }
  if (currentObjectName.empty()) {
    say(op, ": （例外・通常）currentObjectNameはNULLまたは空文字なのでスルーします。");
    return;
  }
  say(op, ": （通常）遷移元「{}」からオブジェクト「{}」を遷移先「{}」へ移します。", src->name(), currentObjectName, dst->name());
  engine::Object* child = src->find_child(currentObjectName);
  if (!child) {
    say(op, ": （例外）遷移元「{}」に指定のオブジェクト「{}」が存在しません。", src->name(), currentObjectName);
    return;
  }
  child->set_parent(dst, false);
  // Anchors at the corners with zero offset and size make the close-up fill its new parent; its
  // scale is left as it was.
  auto& r = child->rect();
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 1};
  r.pos = {0, 0};
  r.size = {0, 0};
  r.pivot = {0.5f, 0.5f};
  r.rotation = 0;
}

void UpitemController::bind(engine::Binder<UpitemController>& b) {
  b.method<&UpitemController::InitItemDataSource>("InitItemDataSource")
      .method<&UpitemController::open_by_name>("open")
      .method<&UpitemController::close>("close")
      .property<&UpitemController::currentObjectName>("currentObjectName");
}

}  // namespace game
