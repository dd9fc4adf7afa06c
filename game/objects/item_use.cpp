/*
 * Decides what happens when the player taps an object while an inventory item is focused, and
 * plays out the result for individual scene objects. A tap enters through Check, Checks or Check2,
 * which compare the focused item with the target and then call Select, NotSelect or Exception.
 * Select usually writes the new state word first and then calls InitTask, which redraws the object
 * from the stored states. The same InitTask therefore serves both stage entry and the moment after
 * use, and the write has to precede the redraw. Longer effects raise the blocker and lower it in
 * their last callback.
 */
#include "game/objects/item_use.hpp"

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

namespace {
// True for an item the player has now or has already spent; an empty or any other word counts as
// not yet obtained.
bool held_or_used(QueryManagerScript* qm, const std::string& name) {
  const std::string s = objects::state_of(qm, name);
  return s == "AVAILABLE" || s == "USED";
}
}  // namespace

// ---------------------------------------------------------------- w_item_use_common
void w_item_use_common::start() {
  // A subclass that overrides start replaces this wiring unless it calls this version: a_cable and
  // ai_kenken do call it, while w_a_tana and item_yuri_common connect a different button or check.
  if (auto* b = obj().get_component<engine::Button>()) b->on_click.add({this, "Check"}, [this] { Check(); });
}

void w_item_use_common::Init(engine::Value param) {
  auto* s = std::get_if<std::string>(&param);
  if (!s) return;
  // The object lists itself first, so a later dispose removes it together with its twins.
  // Dependencies runs at once, whereas InitTask waits for the windows and the inventory.
  Delobjctes.push_back(&obj());
  Dependencies();
  std::string word = *s;
  start_init_wait(
      this,
      [this] {
        return engine::alive(upwinController) && upwinController->windowOK && engine::alive(itemController) &&
               itemController->isCompleteInit;
      },
      [this, word] { InitTask(word); });
}

std::string w_item_use_common::FocusItemName() { return objects::focused_name(itemController); }

engine::Object* w_item_use_common::held(const std::string& name) {
  // The search does not stop at the first hit, so if several boxes contain the name, the last one
  // wins.
  engine::Object* found = nullptr;
  if (engine::alive(itemController))
    for (engine::Object* box : itemController->ItemBoxs)
      if (engine::alive(box))
        if (engine::Object* c = box->find_child(name)) found = c;
  return found;
}

// Nothing focused leads to Exception and a wrong item to NotSelect. After a match the order
// matters: ShouldExec can still refuse before anything is consumed, PreSelect is the last hook
// before ItemUsed, and Select follows it. Once isSkip is set, a tap runs Skip alone.
void w_item_use_common::Check() {
  if (isSkip) {
    Skip();
    return;
  }
  const std::string target = TargetItemName();
  const std::string focused = FocusItemName();
  if (focused.empty()) {
    Exception();
    return;
  }
  if (focused != target) {
    NotSelect();
    return;
  }
  box_item = held(target);
  // The focused name can match while no box holds such an object; the tap then ends without any
  // reaction.
  if (!box_item) return;
  const std::string name = box_item->name();
  if (!ShouldExec(name)) return;
  PreSelect(name);
  if (engine::alive(itemController)) itemController->ItemUsed(box_item);
  Select();
  Skip();
}

// The variant for several acceptable items: the focused one only has to be in the list, and that
// one is consumed. ShouldExec is not asked here, so a subclass cannot use it to refuse on this
// path.
void w_item_use_common::Checks() {
  if (isSkip) {
    Skip();
    return;
  }
  const std::string focused = FocusItemName();
  if (focused.empty()) {
    Exception();
    return;
  }
  const auto names = TargetItemNames();
  if (std::find(names.begin(), names.end(), focused) == names.end()) {
    NotSelect();
    return;
  }
  box_item = held(focused);
  if (!box_item) return;
  PreSelect(box_item->name());
  if (engine::alive(itemController)) itemController->ItemUsed(box_item);
  Select();
  Skip();
}

// Matches by name only: it neither looks up the box object nor calls ItemUsed, so the focused item
// stays in the inventory unless Select itself removes it. ShouldExec and PreSelect are not called
// either.
void w_item_use_common::Check2() {
  if (isSkip) {
    Skip();
    return;
  }
  const std::string focused = FocusItemName();
  if (focused.empty()) {
    Exception();
    return;
  }
  if (focused == TargetItemName()) {
    Select();
    Skip();
  } else {
    NotSelect();
  }
}

void w_item_use_common::setItemState(const std::string& state) { setItemState(state, TargetItemName()); }
void w_item_use_common::setItemState(const std::string& state, const std::string& itemName) {
  if (queryManager) queryManager->UpdObjectData(itemName, state);
}

// Unlike item_common::ReferenceWindow, this returns the object named after the class inside the
// window, not the window itself; GetWin below returns the window.
engine::Object* w_item_use_common::ReferenceWindow(WinType type, const std::string& parentName) {
  engine::Object* root = window_root(type);
  engine::Object* parent = root ? root->find_child(parentName) : nullptr;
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
  // Only the first live component offering Init is called, so the order of components on the
  // object decides which script receives the word.
  for (auto& c : o->components())
    if (engine::alive(c.get()) && engine::has_method(c.get(), "Init")) {
      engine::call(c.get(), "Init", {stat});
      break;
    }
}

engine::Object* w_item_use_common::RefItem(const std::string& name) {
  if (!engine::alive(UpItem)) return nullptr;
  // "Show" is searched before "Hiddens", so a close-up currently on display is preferred to a
  // hidden one of the same name.
  for (const char* layer : {"Show", "Hiddens"})
    if (engine::Object* l = UpItem->find_child(layer))
      if (engine::Object* o = l->find_child(name)) return o;
  return nullptr;
}

engine::CallResult w_item_use_common::ExecItem(const std::string& name, const std::string& action, const engine::Args& arguments) {
  engine::Object* o = RefItem(name);
  return o ? engine::call_first(o, action, arguments) : engine::CallResult{};
}

// "USED" just removes the listed objects; "AVAILABLE" first puts the item back without opening its
// window. Because Init lists the object itself, it goes too. Any other word leaves the scene as it
// is.
void w_item_use_common::restore_item(const std::string& stat) {
  if (stat == "USED") {
    dispose();
  } else if (stat == "AVAILABLE") {
    if (engine::alive(itemController)) itemController->ItemGet(type_name(), Delobjctes, false);
    dispose();
  }
}

// Turns two items into one: the target is marked "USED", the item this script belongs to is used
// up, and the combined item is given with its window opened.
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

// ---------------------------------------------------------------- a_cable
void a_cable::start() {
  w_item_use_common::start();
  engine::log::info("game", "cablecable => Start");
  // Draws the cable straight away instead of waiting for Init; the argument is ignored because
  // InitTask reads item_cable's stored state.
  InitTask("");
}

void a_cable::InitTask(const std::string&) {
  engine::log::info("game", "cablecable => InitTask");
  objects::shown(obj().find_child("obj"), objects::state_of(queryManager, "item_cable") == "USED");
}

void a_cable::Select() {
  setItemState("USED", "item_cable");
  InitTask("");
}

// ---------------------------------------------------------------- ai_kenken
// The idle animation: each of AiObjs in turn fades in over 0.4 s, stays a second and fades out.
void ai_kenken::start() {
  w_item_use_common::start();
  for (engine::Object* o : AiObjs)
    if (engine::alive(o))
      if (auto* g = o->get_component<engine::CanvasGroup>()) g->alpha = 0;
}

// The clock runs only between animations, since running_ returns early. One picture therefore
// takes about 2.3 s: a pause of 0.5 s, then 0.4 s in, 1 s held and 0.4 s out. With three objects
// the modulo gives the order 0, 1, 2, 0.
void ai_kenken::update() {
  if (stopped_ || running_ || AiObjs.empty()) return;
  since_start_ += engine::Time::delta_time();
  if (since_start_ <= 0.5f) return;
  engine::Object* o = AiObjs[next_ % AiObjs.size()];
  auto* g = engine::alive(o) ? o->get_component<engine::CanvasGroup>() : nullptr;
  // A destroyed object or one without a CanvasGroup ends the whole idle animation for good; it is
  // not skipped in favour of the next.
  if (!g) {
    stopped_ = true;
    return;
  }
  running_ = true;
  next_ += 1;
  auto get = [g] { return g->alpha; };
  auto set = [g](float a) { g->alpha = a; };
  engine::Tweens::instance().play(
      o, engine::Sequence()
             .append(engine::Tween::to(get, set, 1.f, 0.4f))
             .append_interval(1.f)
             .append(engine::Tween::to(get, set, 0.f, 0.4f))
             .on_complete([this] {
               // Clearing the clock here makes the next pause count from the end of the fade-out.
               running_ = false;
               since_start_ = 0;
             }));
}

void ai_kenken::Select() {
  setItemState("USED", "item_okashi");
  talk(gameController, "STAGE7_あいちゃん飴");
}

void ai_kenken::NotSelect() { talk(gameController, "STAGE7_あいちゃん通常"); }

void ai_kenken::bind(engine::Binder<ai_kenken>& b) { b.ref<&ai_kenken::AiObjs>("AiObjs"); }

// ---------------------------------------------------------------- enable_cable
void enable_cable::InitTask(const std::string&) {
  const bool e = objects::state_of(queryManager, "item_longcable") == "USED";
  for (engine::Object* s : Sockets) {
    if (!engine::alive(s)) continue;
    // A socket carries two kinds of image. Those with a picture appear through their alpha once
    // the long cable is used, and those without one are enabled only until then. The button goes
    // dead at the same moment.
    for (auto* img : s->get_components<engine::Image>()) {
      if (!img->src.empty()) img->color.a = e ? 1.f : 0.f;
      else img->set_enabled(!e);
    }
    if (auto* b = s->get_component<engine::Button>()) b->interactable = !e;
  }
}

void enable_cable::Select() {
  setItemState("USED", "item_longcable");
  InitTask("");
  // The line needs both halves of the puzzle, the cable in place and the speaker lock open. If the
  // lock is still closed, the cable is connected without a word.
  if (objects::state_of(queryManager, "item_longcable") == "USED" && objects::state_of(queryManager, "e_speaker_inputbox") == "OPEN")
    talk(gameController, "STAGE12_スピーカーON");
}

void enable_cable::bind(engine::Binder<enable_cable>& b) { b.ref<&enable_cable::Sockets>("Sockets"); }

// ---------------------------------------------------------------- carving
void carving_common::Select() {
  setItemState("USED");
  UseDependItem(own());
  blocker(true);
  if (!engine::alive(Fade)) {
    if (engine::alive(upitemController)) upitemController->close();
    blocker(false);
    get_item("item_taketonbo", true);
    return;
  }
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

// ---------------------------------------------------------------- lilies and the hairpin
std::string item_hairpin::lily_conversation(const std::string& lily) {
  if (lily == "item_yuri") return "STAGE10_白百合加";
  if (lily == "item_yuri2") return "STAGE10_桃百合加";
  if (lily == "item_yuri3") return "STAGE10_黄百合加";
  return {};
}

// Returns the focused item itself, so the comparison in Check succeeds for anything focused and
// the real choice falls to ShouldExec. With nothing focused, Check has already gone to Exception,
// so "N/A" is never matched there.
std::string item_hairpin::TargetItemName() {
  const std::string f = FocusItemName();
  return f.empty() ? "N/A" : f;
}

// Refusing here keeps a wrong item unspent: with "item_key" focused, Check gets this far,
// NotSelect answers, and the false stops it before ItemUsed.
bool item_hairpin::ShouldExec(const std::string& name) {
  if (name == "item_yuri" || name == "item_yuri2" || name == "item_yuri3") return true;
  NotSelect();
  return false;
}

// The state is written before RefreshLilies because the flowers are drawn from the stored states,
// and lily_ is cleared last because both the state and the conversation key need it.
void item_hairpin::Select() {
  setItemState("USED", lily_);
  if (const std::string key = lily_conversation(lily_); !key.empty()) talk(gameController, key);
  RefreshLilies();
  lily_.clear();
}

void item_hairpin::RefreshLilies() {
  objects::shown(White, objects::state_of(queryManager, "item_yuri") == "USED");
  objects::shown(Pink, objects::state_of(queryManager, "item_yuri2") == "USED");
  objects::shown(Yellow, objects::state_of(queryManager, "item_yuri3") == "USED");
  // The copy of the hairpin in the inventory box is a separate object, so it is told to reload as
  // well.
  if (engine::Object* copy = held("item_hairpin")) engine::call_all(copy, "Reload");
}

void item_hairpin::InitTask(const std::string& stat) {
  AddDependence(WinType::A, "w_a_tunacan");
  restore_item(stat);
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

void item_yuri_common::InitTask(const std::string& stat) {
  AddAutoDependence();
  // Gives the lily back silently but, unlike restore_item, passes no list and destroys nothing.
  if (stat == "AVAILABLE" && engine::alive(itemController)) itemController->ItemGet(type_name(), {}, false);
}

// The lily is used up first so that RefreshLilies on the pin finds its new state. The refresh also
// comes before the hairpin's window opens, which then already shows the added flower.
void item_yuri_common::Select() {
  const std::string me = obj().name();
  UseDependItem(me);
  if (engine::alive(upitemController)) upitemController->close();
  if (const std::string key = item_hairpin::lily_conversation(me); !key.empty()) talk(gameController, key);
  if (engine::Object* pin = RefItem("item_hairpin")) engine::call_all(pin, "RefreshLilies");
  if (engine::alive(upitemController)) upitemController->open(std::string("item_hairpin"));
}

// ---------------------------------------------------------------- people of later stages
void st8_takeshi::Select() {
  setItemState("USED", "item_taketonbo");
  talk(gameController, "STAGE8_竹とんぼ渡す");
}

void st8_takeshi::NotSelect() {
  talk(gameController, objects::state_of(queryManager, "item_korired") == "USED" ? "STAGE8_氷旗竹とんぼなし" : "STAGE8_氷旗たけし");
}

void st9_ai::Select() {
  setItemState("USED", "item_suika_1piece");
  talk(gameController, "STAGE9_あいちゃんスイカ");
}

void st9_ai::NotSelect() {
  talk(gameController, objects::state_of(queryManager, "item_suika_1piece") == "USED" ? "STAGE9_あいちゃん百合の花" : "STAGE9_あいちゃん");
}

void use_korired::Select() {
  setItemState("USED", "item_korired");
  engine::Object* screen = ReferenceScreen(WinType::F);
  engine::Object* flag = screen ? screen->find_child("hataobj2") : nullptr;
  // The state is read back instead of assumed, so the flag appears and this object disappears only
  // if the word really is "USED" now.
  if (objects::state_of(queryManager, "item_korired") == "USED") {
    talk(gameController, "STAGE8_氷旗使用");
    objects::shown(flag, true);
    obj().set_active(false);
  } else {
    objects::shown(flag, false);
  }
}

void use_korired::NotSelect() { talk(gameController, "STAGE8_氷旗なし"); }

// ---------------------------------------------------------------- w_a_tana
void w_a_tana::start() {
  // The lock on the glass door takes the taps, not the shelf as a whole.
  if (engine::Object* lock = obj().find_child("lock"))
    if (auto* b = lock->get_component<engine::Button>()) b->on_click.add({this, "Check"}, [this] { Check(); });
}

void w_a_tana::InitTask(const std::string&) {
  // The window may be found in its area or among the windows on show; failing both, the script
  // works on its own object. One state, that of item_key, then drives the open door, the lock and
  // the radio card, so the three cannot disagree.
  engine::Object* win = GetWin2(WinType::A, "w_a_tana");
  if (!win) win = &obj();
  const bool open = objects::state_of(queryManager, "item_key") == "USED";
  objects::shown(win->find_child("opened"), open);
  objects::shown(win->find_child("lock"), !open);
  item_rule(win->find_child("item_radiocard"), open);
}

void w_a_tana::Select() {
  setItemState("USED", "item_key");
  InitTask("");
}

void w_a_tana::NotSelect() { talk(gameController, "STAGE3_棚鍵"); }

// ---------------------------------------------------------------- w_b_hurinup
void w_b_hurinup::update() {
  // Returning before the clock is advanced freezes the animation while the chime is hidden. When
  // visible it moves on one picture per half second, so three sprites run 1, 2, 0, 1 from picture
  // 0.
  if (!engine::alive(Hurin) || !Hurin->active_in_hierarchy() || Sprites.empty()) return;
  time_ += engine::Time::delta_time();
  if (time_ < 0.5f) return;
  time_ = 0;
  picture_ = (picture_ + 1) % Sprites.size();
  if (auto* img = Hurin->get_component<engine::Image>()) img->src = Sprites[picture_];
}

void w_b_hurinup::Select() {
  setItemState("USED", "item_hurin");
  InitTask("");
  // The chime is already drawn by InitTask; the blocker covers the second until the line is spoken
  // and is lowered in the timer callback.
  blocker(true);
  engine::Timers::instance().after(object(), 1.f, false, [this] {
    talk(gameController, "STAGE6_風鈴セット");
    blocker(false);
  }, this, "HurinSet");
}

void w_b_hurinup::bind(engine::Binder<w_b_hurinup>& b) {
  b.ref<&w_b_hurinup::Hurin>("Hurin").field<&w_b_hurinup::Sprites>("Sprites");
}

// ---------------------------------------------------------------- w_c_mizunomiba
std::string w_c_mizunomiba::TargetItemName() {
  return objects::state_of(queryManager, "item_handle") == "USED" ? "item_okashicase" : "item_handle";
}

void w_c_mizunomiba::Select() {
  if (objects::state_of(queryManager, "item_handle") != "USED") {
    objects::shown(obj().find_child("handle"), true);
    setItemState("USED", "item_handle");
    return;
  }
  setItemState("USED", "item_okashicase");
  blocker(true);
  // The finishing step is one lambda, copied into the callbacks because they run after Select has
  // returned. Whichever path is taken, it gives the sweets and lowers the blocker.
  auto done = [this] {
    get_item("item_okashi", true);
    blocker(false);
  };
  if (!engine::alive(Fade)) {
    done();
    return;
  }
  // With a Fade the sweets arrive after roughly 1.9 s: 0.7 in, 0.5 waiting and 0.7 out. If the
  // Fade has gone by the time the timer fires, done runs directly so that the blocker does not
  // stay up.
  Fade->In(0.7f, [this, done] {
    engine::Timers::instance().after(object(), 0.5f, false, [this, done] {
      if (engine::alive(Fade)) Fade->Out(0.7f, done);
      else done();
    }, this, "FadeBack");
  });
}

void w_c_mizunomiba::NotSelect() {
  if (objects::state_of(queryManager, "item_handle") != "USED") talk(gameController, "共通_水道蛇口無");
}

// ---------------------------------------------------------------- lily plants
bool yuri_common::blooming() { return objects::stage_no(gameController) >= 10; }

// Acts by itself and then returns false, which makes Check stop before ItemUsed, so the cutting
// tool is kept. At stage 10 the matching item calls Select; at stage 9 it calls NotSelect.
bool yuri_common::ShouldExec(const std::string&) {
  if (blooming()) Select();
  else NotSelect();
  return false;
}

void yuri_common::Select() {
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutConsume(itemController->ItemFocusObj);
  get_item(YuriItemKey(), true);
  InitTask("");
}

void yuri_common::NotSelect() { talk(gameController, blooming() ? "STAGE10_花栄" : "STAGE10_花枯"); }

// A lily already held or spent hides the whole plant. Otherwise the stage chooses the picture:
// stage 10 takes Sprites[0] and stage 9 takes Sprites[1]; a list too short leaves the image
// unchanged.
void yuri_common::InitTask(const std::string&) {
  if (held_or_used(queryManager, YuriItemKey())) obj().set_active(false);
  engine::Object* picture = obj().find_child("obj");
  auto* img = picture ? picture->get_component<engine::Image>() : nullptr;
  const size_t i = blooming() ? 0 : 1;
  if (img && i < Sprites.size()) img->src = Sprites[i];
}

void yuri_common::bind(engine::Binder<yuri_common>& b) { b.field<&yuri_common::Sprites>("Sprites"); }

// Cuts at any stage, without the blooming test of yuri_common, and likewise returns false so that
// Check does not consume the tool.
bool yuri_w::ShouldExec(const std::string&) {
  Select();
  return false;
}

void yuri_w::Select() {
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutConsume(itemController->ItemFocusObj);
  get_item("item_yuri", true);
  InitTask("");
}

void yuri_w::NotSelect() {
  talk(gameController, held_or_used(queryManager, "item_yuri") ? "STAGE9_白百合の花ハサミ使用後" : "STAGE9_白百合の花");
}

// Taking the lily is shown by switching on "yuri_hide" on area G's screen; the object itself stays
// active.
void yuri_w::InitTask(const std::string&) {
  engine::Object* screen = ReferenceScreen(WinType::G);
  objects::shown(screen ? screen->find_child("yuri_hide") : nullptr, held_or_used(queryManager, "item_yuri"));
}

// ---------------------------------------------------------------- cool spot, swing, tomato
void cool_spot::InitTask(const std::string&) {
  engine::Object* screen = ReferenceScreen(WinType::D);
  engine::Object* suika = screen ? screen->find_child("cooling_suika") : nullptr;
  if (!suika) return;
  // The melon is visible only during stage 9, after the netted melon has been put in and before
  // cooling is complete, so OnCompleteCool hides it simply by setting its flag and redrawing.
  suika->set_active(objects::stage_no(gameController) == 9 && objects::state_of(queryManager, "item_suika_net") == "USED" && !CompleteCool);
}

void cool_spot::Select() {
  setItemState("USED", "item_suika_net");
  InitTask("");
  blocker(true);
  engine::Timers::instance().after(object(), 0.8f, false, [this] {
    // Lowering the blocker and speaking belong together in done, which runs after the fade or at
    // once without one, so both paths let the player go on.
    auto done = [this] {
      blocker(false);
      talk(gameController, "STAGE9_クール完了");
    };
    if (engine::alive(Fade)) Fade->Chain({}, done);
    else done();
  }, this, "Cool");
}

void cool_spot::NotSelect() { talk(gameController, "STAGE9_クールスポット"); }

void cool_spot::OnCompleteCool() {
  CompleteCool = true;
  InitTask("");
}

void cool_spot::bind(engine::Binder<cool_spot>& b) {
  b.method<&cool_spot::OnCompleteCool>("OnCompleteCool").property<&cool_spot::CompleteCool>("CompleteCool");
}

// The button follows the barrier's own active flag, so the barrier has to be updated first. Once
// the big shears are used the swing takes no more taps.
void swing::InitTask(const std::string&) {
  objects::shown(KeepOut, objects::state_of(queryManager, "item_bighasami") != "USED");
  if (auto* b = obj().get_component<engine::Button>()) b->interactable = engine::alive(KeepOut) && KeepOut->active_self();
}

// Until item_okashi is used, the right shears get no reaction at all: Check returns on false
// without calling NotSelect, and the shears are not consumed.
bool swing::ShouldExec(const std::string&) { return objects::state_of(queryManager, "item_okashi") == "USED"; }

void swing::Select() {
  setItemState("USED", "item_bighasami");
  InitTask("");
  talk(gameController, "STAGE7_ブランコ");
}

void swing::NotSelect() { talk(gameController, "STAGE7_KeepOut"); }

void swing::bind(engine::Binder<swing>& b) { b.ref<&swing::KeepOut>("KeepOut"); }

void tomato::InitTask(const std::string&) {
  // Only these words change the picture: "USED" shows it, "AVAILABLE" or an empty word hides it,
  // and any other word leaves it as it was.
  const std::string s = objects::state_of(queryManager, "item_hasami");
  if (s == "USED") objects::shown(obj().find_child("obj"), true);
  else if (s == "AVAILABLE" || s.empty()) objects::shown(obj().find_child("obj"), false);
}

void tomato::Select() {
  setItemState("USED", "item_hasami");
  InitTask("");
  talk(gameController, "STAGE2_ハサミ使用");
}

void tomato::NotSelect() {
  talk(gameController, objects::state_of(queryManager, "item_hasami") == "USED" ? "STAGE3_トマトなし" : "STAGE2_ハサミなし");
}

}  // namespace game
