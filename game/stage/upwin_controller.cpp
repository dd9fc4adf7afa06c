/*
 * Runs the up windows as a stack of names, LIFO, whose top is the window meant to be under Show
 * while the others wait in the holder "Win" + currentScreen. push and pop both go through
 * window_switch, which puts the old top away, changes the stack and brings the new top forward.
 * start has to fill the object fields first; actions queued before that run at its end. A push
 * over an item close-up parks the stack, and the screen if one is given, in the TEMPORARY fields
 * until the last pop brings them back.
 */
#include "game/stage/upwin_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/abcdefg.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/util/extensions.hpp"

#include <algorithm>

namespace game {

namespace {
template <typename... A>
void say(const char* op, fmt::format_string<A...> f, A&&... a) {
  engine::log::info("game", "UpwinController/{}{}", op, fmt::format(f, std::forward<A>(a)...));
}

void stretch(engine::Object* o, bool keep_scale) {
  auto& r = o->rect();
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 1};
  r.pos = {0, 0};
  r.size = {0, 0};
  r.pivot = {0.5f, 0.5f};
  r.rotation = 0;
  if (!keep_scale) r.scale = {1, 1};
}
}  // namespace

// Returns the field's address so that start can fill it and the others can read it: currentScreen
// "C" gives "WinC" and then &WinC. Null means an unknown name, which is a different case from a
// known field that is still empty.
engine::Object** UpwinController::member(std::string_view name) {
  if (name == "Show") return &Show;
  if (name == "Hiddens") return &Hiddens;
  if (name == "Back") return &Back;
  if (name == "WinA") return &WinA;
  if (name == "WinB") return &WinB;
  if (name == "WinC") return &WinC;
  if (name == "WinD") return &WinD;
  if (name == "WinE") return &WinE;
  if (name == "WinF") return &WinF;
  if (name == "WinG") return &WinG;
  if (name == "WinH") return &WinH;
  return nullptr;
}

engine::Object* UpwinController::current_holder() {
  engine::Object** m = member("Win" + currentScreen);
  return m && engine::alive(*m) ? *m : nullptr;
}

void UpwinController::notify(void (UpwinDelegate::*cb)(UpwinController*)) {
  if (upwinDelegate) (upwinDelegate->*cb)(this);
}

void UpwinController::start() {
  windowOK = false;
  if (engine::alive(UpWindow)) {
    for (auto& c : UpWindow->children()) {
      if (engine::Object** m = member(c->name())) *m = c.get();
      else say("Start", ": （例外）指定のメンバー変数が存在しませんでした。");
    }
  } else {
    say("Start", ": （例外）'UpWindow'がNULLです。");
  }
  // This pass has to come second, because Hiddens is itself filled by the pass over UpWindow's
  // children.
  if (engine::alive(Hiddens)) {
    for (auto& c : Hiddens->children()) {
      if (engine::Object** m = member(c->name())) *m = c.get();
      else say("Start", ": （例外）指定のメンバー変数が存在しませんでした。");
    }
  } else {
    say("Start", ": （例外）'Hiddens'がNULLです。");
  }
  if (engine::alive(Back)) {
    if (auto* b = Back->get_component<engine::Button>()) {
      b->on_click.add({this, "pop"}, [this] {
        pop();
        SoundManager::Instance()->playSE("up");
      });
    } else {
      say("Start", ": （例外）'BackButton'にAddListenerできませんでした。");
    }
  } else {
    say("Start", ": （例外）'Back'がNULLです。");
  }
  if (engine::alive(UpWindow)) UpWindow->set_active(false);
  // Set before the queue runs, so that queued actions already see the windows as ready.
  windowOK = true;
  // The queue is moved out and reset first, so an action that queues another one does not alter
  // the container being looped over.
  auto queued = std::move(ActionQueue);
  ActionQueue = {};
  for (auto& [key, fn] : queued)
    if (fn) fn();
}

void UpwinController::AddActionQueue(const std::string& key, std::function<void()> onComplete) {
  // The first action queued under a key stays; later ones with the same key are dropped.
  if (ActionQueue.count(key)) return;
  ActionQueue[key] = std::move(onComplete);
}

void UpwinController::CloseShow() {
  if (engine::alive(Back)) Back->set_active(true);
}
void UpwinController::CloseHidden() {
  if (engine::alive(Back)) Back->set_active(false);
}

void UpwinController::log_stack(const char* op, const char* kind) {
  std::string list = "[ ";
  for (size_t i = 0; i < LIFO.size(); ++i) {
    if (i) list += ", ";
    list += "\"" + LIFO[i] + "\"";
  }
  list += " ]";
  say(op, ": （{}）スタック(LIFO)変更後 => {}", kind, list);
}

// Moves the window named at the top of the stack, without taking the name off when the move
// succeeds. If the window is not under src or dst is dead, its name is erased from the stack. The
// fallback runs whenever nothing was moved, including with an empty stack.
void UpwinController::move(const char* op, engine::Object* src, engine::Object* dst, std::function<void()> fallback,
                           bool protocol) {
  std::optional<std::string> name;
  if (!LIFO.empty()) name = LIFO.back();
  engine::Object* child = nullptr;
  if (!name) say(op, ": （例外・通常）objectnameがNULLです。");
  else if (engine::alive(src)) child = src->find_child(*name);
  const std::string src_name = engine::alive(src) ? src->name() : std::string();
  const std::string dst_name = engine::alive(dst) ? dst->name() : std::string();
  if (name) say(op, ": （通常）「{}」配下にある{}を「{}」配下へ移します。", src_name, *name, dst_name);
  else say(op, ": （通常）スタック管理配列「LIFO」は空です。");
  if (child && engine::alive(dst)) {
    child->set_parent(dst, false);
    stretch(child, false);
    // These calls come after reparenting and stretching, so the window's scripts run with it in
    // its final place. Moves that merely put a window away, or bring it back in setShow, pass
    // false.
    if (protocol) {
      engine::call_all(child, "getConditions");
      engine::call_all(child, "execAnimation");
      engine::call_all(child, "OnShow");
    }
    return;
  }
  if (name) {
    say(op, ": （例外）{}に{}が存在しません。スタックから削除して処理を終了します。", src_name, *name);
    auto it = std::find(LIFO.begin(), LIFO.end(), *name);
    if (it != LIFO.end()) {
      LIFO.erase(it);
      log_stack(op, "例外");
    }
  }
  if (fallback) fallback();
}

// A name means push, nullopt means pop. With LIFO [a] on screen C, pushing b moves a from Show to
// WinC, makes the stack [a, b] and moves b from WinC to Show. A pop then returns b to WinC, leaves
// [a] and shows a again.
void UpwinController::window_switch(const char* op, const std::optional<std::string>& name,
                                    void (UpwinDelegate::*begin)(UpwinController*),
                                    void (UpwinDelegate::*complete)(UpwinController*),
                                    void (UpwinDelegate::*failed)(UpwinController*)) {
  if (engine::alive(gameController) && engine::alive(gameController->bloker)) gameController->bloker->BlokerShow();
  // Begin is reported ahead of the checks, so a refused switch gives the delegate begin followed
  // by failed.
  notify(begin);
  say(op, ": （通常）UpWindowを切り替えます。");
  if (name) {
    if (name->empty()) {
      say(op, ": （例外・通常）'objectname'が空文字です。UpWindowの開始。");
      notify(failed);
      return;
    }
    // Names must be unique on the stack, because windows are found and erased by name alone.
    if (std::find(LIFO.begin(), LIFO.end(), *name) != LIFO.end()) {
      say(op, ": （例外）スタック上に既に値が存在します。（重複）");
      notify(failed);
      return;
    }
  }
  if (!engine::alive(Show)) {
    say(op, ": （例外）'Show'がNULLです。");
    notify(failed);
    return;
  }
  engine::Object** holder_field = member("Win" + currentScreen);
  if (!holder_field) {
    say(op, ": （例外）指定したメンバー変数'Win{}'がクラスに存在しません。", currentScreen);
    notify(failed);
    return;
  }
  engine::Object* holder = engine::alive(*holder_field) ? *holder_field : nullptr;
  if (!holder) {
    say(op, ": （例外）'window'がNULLです。");
    notify(failed);
    return;
  }
  // Must precede the stack change: move takes the window to put away from the top of LIFO.
  move(op, Show, holder, {}, false);
  sort_children_by_name(holder);
  if (engine::alive(UpWindow)) UpWindow->set_active(true);
  if (name) {
    say(op, ": （通常）次に表示させるオブジェクト名({})をスタックに追加します。", *name);
    LIFO.push_back(*name);
  } else {
    say(op, ": （通常）前に表示させていたオブジェクト名({})をスタックから削除します。", LIFO.empty() ? std::string() : LIFO.back());
    if (!LIFO.empty()) LIFO.pop_back();
  }
  log_stack(op, "通常");
  say(op, ": （通常）ABCDEFG共通クラスのStart()が完了しているかチェックします。");
  // The area script sits on the screen object whose setting has the same letter as the current
  // holder.
  const ScreenSetting* setting = engine::alive(screenController) ? screenController->setting_named(currentScreen) : nullptr;
  ABCDEFG* area = setting && engine::alive(setting->obj) ? setting->obj->get_component<ABCDEFG>() : nullptr;
  if (!area) {
    say(op, ": （例外）ABCDEFG抽象クラスを所持するオブジェクトではありませんでした。");
    notify(failed);
    return;
  }
  // Copied into a string because the closure may run long after this call and should not depend on
  // the caller's pointer.
  std::string op_name = op;
  auto attach = [this, op_name, holder, complete] {
    // The name to show is read from the stack when the closure runs, not when it is made. If there
    // is none, or its window is not found, the fallback hides the overlay and reports completion.
    move(op_name.c_str(), holder, Show,
         [this, complete] {
           if (engine::alive(UpWindow)) UpWindow->set_active(false);
           notify(complete);
         },
         true);
  };
  if (area->isCompleteStart) {
    say(op, ": （通常）ABCDEFG共通クラスのStart()が完了しています。UpWindowのアタッチを開始します。");
    attach();
  } else {
    say(op, ": （通常）ABCDEFG共通クラスのStart()が完了していません。Start()が完了してからUpWindowをアタッチします。");
    // The stack has already changed at this point; just the second move waits for the area.
    // Assigning replaces a callback that was set earlier.
    area->onCompleteStart = attach;
  }
}

// Puts the top window back in its holder but keeps its name on the stack, so setShow can bring the
// same window forward later. Both need LIFO and currentScreen to still describe that window.
void UpwinController::dropShow() {
  if (!engine::alive(Show)) return;
  if (engine::Object* holder = current_holder()) move("dropShow", Show, holder, {}, false);
}

void UpwinController::setShow() {
  if (!engine::alive(Show)) return;
  if (engine::Object* holder = current_holder()) move("setShow", holder, Show, {}, false);
}

void UpwinController::push(const std::string& objectname, const std::string& prefix, bool item, const std::string& sufix,
                           std::optional<std::string> screen) {
  if (item) {
    say("push", ": （通常）UpItem上でさらにUpWindowを開きます。");
    say("push", ": （通常）UpItemのほうが、UpWindowより前面にあるので、順序の入れ替えが必要です。");
    // Has to run before the two assignments below and the screen change, since it finds the window
    // through LIFO and its holder through currentScreen. With [a, b] on screen C, b returns to
    // WinC, [a, b] is parked and the new stack starts empty.
    dropShow();
    TEMPORARY_LIFO = LIFO;
    LIFO = {};
    if (screen) {
      TEMPORARY_SCREEN = currentScreen;
      currentScreen = *screen;
      engine::log::info("game", "{}", *screen);
    }
    hierarchy(UpWindow, UpItem);
  }
  // The joined string is what goes on the stack, so it must equal the window object's full name.
  const std::string name = prefix + objectname + sufix;
  window_switch("push", name, &UpwinDelegate::OnBeginPush, &UpwinDelegate::OnCompletePush, &UpwinDelegate::OnFailedPush);
}

void UpwinController::push5(std::string o, std::string p, bool i, std::string s, engine::Value screen) {
  std::optional<std::string> sc;
  // Any value other than a string leaves the screen absent, and push then keeps currentScreen.
  if (auto* str = std::get_if<std::string>(&screen)) sc = *str;
  push(o, p, i, s, sc);
}

void UpwinController::pop() {
  if (LIFO.empty()) {
    // Nothing is open (the Back button only shows while a window is): a pop is a no-op.
    say("pop", ": （例外・通常）スタック管理配列「LIFO」は空です。");
    return;
  }
  if (engine::alive(Show)) {
    // Copied first, because an OnHidden handler may move or remove children of Show.
    std::vector<engine::Object*> shown;
    for (auto& c : Show->children()) shown.push_back(c.get());
    for (auto* c : shown) engine::call_all(c, "OnHidden");
  }
  window_switch("pop", std::nullopt, &UpwinDelegate::OnBeginPop, &UpwinDelegate::OnCompletePop, &UpwinDelegate::OnFailedPop);
  // A name still on the stack means the window beneath has taken over, and nothing parked is due
  // back yet.
  if (!LIFO.empty()) return;
  if (!TEMPORARY_LIFO.empty()) {
    // The stack and then the screen are restored before setShow, which depends on both. With [a,
    // b] parked from screen C, b moves from WinC to Show again.
    LIFO = TEMPORARY_LIFO;
    TEMPORARY_LIFO = {};
    if (TEMPORARY_SCREEN) currentScreen = *TEMPORARY_SCREEN;
    TEMPORARY_SCREEN.reset();
    hierarchy(UpItem, UpWindow);
    setShow();
    // Needed because the fallback in window_switch hides the overlay when the stack runs empty.
    if (engine::alive(UpWindow)) UpWindow->set_active(true);
  } else if (TEMPORARY_SCREEN) {
    currentScreen = *TEMPORARY_SCREEN;
    TEMPORARY_SCREEN.reset();
    hierarchy(UpItem, UpWindow);
  }
}

void UpwinController::popall() {
  // The count is taken up front because pop changes LIFO. It also bounds the work to the current
  // stack: with [x] open over a parked [a, b], one pop runs and [a, b] comes back and stays.
  const size_t n = LIFO.size();
  for (size_t i = 0; i < n; ++i) pop();
}

void UpwinController::setCurrentScreen(const std::string& screen) {
  // The open window must return to the old screen's holder, so this comes before the letter
  // changes. The stack keeps its names.
  dropShow();
  currentScreen = screen;
}

void UpwinController::hierarchy(engine::Object* front, engine::Object* back) {
  if (!engine::alive(front) || !engine::alive(back)) {
    say("hierarchy", ": （例外）「front」、または「back」がNULLです。");
    return;
  }
  // Sibling indexes can be compared only under one parent.
  if (front->parent() != back->parent()) {
    say("hierarchy", ": （例外）指定した二つのオブジェクトが同じ階層にいません。");
    return;
  }
  // A higher index counts as nearer the front. With front at 2 and back at 5, front is given index
  // 5; if it is already higher, nothing changes.
  if (front->sibling_index() < back->sibling_index()) {
    say("hierarchy", ": （通常）「{}」を「{}」より前面にもってきます。", front->name(), back->name());
    front->set_sibling_index(back->sibling_index());
  } else {
    say("hierarchy", ": （例外・通常）既に「{}」が「{}」より前面にあります。", front->name(), back->name());
  }
}

void UpwinController::bind(engine::Binder<UpwinController>& b) {
  // The five push methods share one bound name, so callers by name use "push" whichever arguments
  // they pass.
  b.ref<&UpwinController::UpWindow>("UpWindow")
      .ref<&UpwinController::UpItem>("UpItem")
      .inject<&UpwinController::screenController>("screenController")
      .inject<&UpwinController::gameController>("gameController")
      .field<&UpwinController::TAG>("TAG")
      .method<&UpwinController::push1>("push")
      .method<&UpwinController::push2>("push")
      .method<&UpwinController::push3>("push")
      .method<&UpwinController::push4>("push")
      .method<&UpwinController::push5>("push")
      .method<&UpwinController::pop>("pop")
      .method<&UpwinController::popall>("popall")
      .method<&UpwinController::setCurrentScreen>("setCurrentScreen")
      .method<&UpwinController::hierarchy>("hierarchy")
      .method<&UpwinController::CloseShow>("CloseShow")
      .method<&UpwinController::CloseHidden>("CloseHidden")
      .property<&UpwinController::windowOK>("windowOK")
      .property<&UpwinController::currentScreen>("currentScreen");
}

}  // namespace game
