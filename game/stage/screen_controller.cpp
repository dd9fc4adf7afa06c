/*
 * Moves the player between the stage's screens in two ways. In the scroll view, screenRules says
 * which screens belong to a section; ExchangeScreen parks the rest under "Evacuation", the page
 * snap moves among those left, and PageChangeHandler finishes each arrow move. Separately,
 * TransScreen and TransMove reposition the objects in settings by fading or sliding. Both ways
 * share now_screen and prev_screen. InitScreen has to run before a fade, because it records the
 * centre position, and ScrollSnapReload before an arrow move, because it registers the release
 * handler.
 */
#include "game/stage/screen_controller.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/page_snap.hpp"
#include "engine/ui/scroll.hpp"
#include "engine/ui/widgets.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/util/extensions.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace game {

namespace {
void play_move() { SoundManager::Instance()->playSE("move"); }
}  // namespace

// Section 2 is the only one with two rows, C and D; the others hold one screen each. No row has
// its back flag set here, so the lookup in Back falls through to row 0 unless the rules are
// changed.
ScreenController::ScreenController()
    : screenRules{
          {0, 0, "A", "居間", false, 0},   {1, 0, "B", "庭先", false, 1}, {2, 0, "C", "階段", false, 2},
          {2, 1, "D", "空地", false, 3},   {3, 0, "E", "商店", false, 4}, {4, 0, "F", "抜け道", false, 5},
          {5, 0, "G", "神社", false, 6},   {6, 0, "H", "トンネル", false, 7},
      } {}

// A linear search on both keys: (2, 1) gives the rule for D, while (1, 1) matches nothing and
// gives null. The pointer refers into screenRules, so don't keep it across a change to that list.
const ScreenRule* ScreenController::rule_at(int section, int row) const {
  for (auto& r : screenRules)
    if (r.section == section && r.row == row) return &r;
  return nullptr;
}

const ScreenSetting* ScreenController::setting_named(std::string_view name) const {
  for (auto& s : settings)
    if (s.name == name) return &s;
  return nullptr;
}

// Looked up afresh on each call instead of being cached, so a destroyed Screen gives null; callers
// have to test the result.
engine::ScrollRect* ScreenController::scroll() const {
  return engine::alive(Screen) ? Screen->get_component<engine::ScrollRect>() : nullptr;
}
engine::PageSnap* ScreenController::page_snap() const {
  return engine::alive(Screen) ? Screen->get_component<engine::PageSnap>() : nullptr;
}
engine::Object* ScreenController::scroll_content() const {
  auto* s = scroll();
  return s && engine::alive(s->content) ? s->content : nullptr;
}

// Leaves input open until an arrow move raises DenyScreen.
void ScreenController::start() {
  if (engine::alive(DenyScreen)) DenyScreen->set_active(false);
}

void ScreenController::show_blocker() {
  if (engine::alive(gameController) && engine::alive(gameController->bloker)) gameController->bloker->BlokerShow();
}

void ScreenController::set_button(engine::Object* b, bool on) {
  if (engine::alive(b)) b->set_active(on);
}

// The first screen must still stand at its visible position when this runs, since the fades later
// place the incoming screen at center_pos.
void ScreenController::InitScreen() {
  if (!settings.empty() && engine::alive(settings[0].obj)) center_pos = settings[0].obj->rect().pos;
  now_screen = 0;
}

// Parks every screen first and then brings back the ones the section names, so the result doesn't
// depend on which section was shown before. For section 2 the names are C and D.
void ScreenController::ExchangeScreen(int section) {
  currentSection = section;
  std::vector<std::string> names;
  for (auto& r : screenRules)
    if (r.section == section) names.push_back(r.screen);
  engine::Object* content = scroll_content();
  engine::Object* evacuation = engine::alive(Screen) ? Screen->find_child("Evacuation") : nullptr;
  if (!content || !evacuation) {
    engine::log::error("game", "ScreenController/ExchangeScreen: the screen root needs a scroll view with content and an \"Evacuation\" child");
    return;
  }
  // Both loops work on a copied list because set_parent changes the child list that would
  // otherwise be iterated.
  std::vector<engine::Object*> shown;
  for (auto& c : content->children()) shown.push_back(c.get());
  for (auto* c : shown) c->set_parent(evacuation, false);
  std::vector<engine::Object*> parked;
  for (auto& c : evacuation->children()) parked.push_back(c.get());
  for (auto* c : parked)
    if (std::find(names.begin(), names.end(), c->name()) != names.end()) c->set_parent(content, false);
  // The page snap has to count its pages again now that the content's children have changed.
  if (auto* ps = page_snap()) ps->reload();
}

// Shows the section and makes PageChangeHandler the sole release listener. The scroll rect is
// stopped and disabled, leaving page changes to the page snap.
void ScreenController::ScrollSnapReload(int section) {
  ExchangeScreen(section);
  if (auto* s = scroll()) {
    s->stop_movement();
    s->set_enabled(false);
  }
  if (auto* ps = page_snap()) {
    // Clearing first keeps repeated calls from stacking handlers; it also drops listeners added by
    // other code.
    ps->on_release.clear();
    ps->on_release.add({this, "PageChangeHandler"}, [this](int page) { PageChangeHandler(page); });
  }
}

// Ends a page move and undoes begin_page_move. The page argument is ignored in favour of the
// snap's own current page, with -1 when there is no page snap.
void ScreenController::PageChangeHandler(int) {
  auto* ps = page_snap();
  const int i = ps ? ps->current_page() : -1;
  prev_screen = now_screen;
  now_screen = i;
  if (i >= 0 && !settings.empty() && i < int(settings.size())) {
    const ScreenRule* r = rule_at(currentSection, i);
    engine::log::info("game", "ScreenController/PageChangeHandler: （通常）ページ切り替え完了。スクリーン名「{}」",
                      r ? r->screen : std::string());
  }
  if (screenDelegate) screenDelegate->OnEndTransMove(this, now_screen);
  set_button(LeftBtn, true);
  set_button(RightBtn, true);
  // Called after the arrows are back on, so a delegate that hides one here has the last word,
  // unlike in OnEndTransMove above.
  if (screenDelegate) screenDelegate->OnCompleteMove(this, now_screen);
  if (engine::alive(DenyScreen)) DenyScreen->set_active(false);
}

void ScreenController::sort(engine::Object* parent) { sort_children_by_name(parent); }

void ScreenController::SwitchScreen(int section, int row) {
  show_blocker();
  ExchangeScreen(section);
  // Screens come back from "Evacuation" in whatever order they were parked, so they are sorted by
  // name to make page numbers agree with the rows: in section 2, C is row 0 and D is row 1.
  if (engine::Object* content = scroll_content()) sort(content);
  if (auto* ps = page_snap()) ps->go_to(row);
}

void ScreenController::MoveRow(int row) {
  if (auto* ps = page_snap()) ps->go_to(row);
}

// A page move by the arrows: input is blocked and both arrows are off until the page settles.
void ScreenController::begin_page_move() {
  // PageChangeHandler is what lifts these blocks, so it must already be registered on the page
  // snap.
  if (engine::alive(DenyScreen)) DenyScreen->set_active(true);
  if (screenDelegate) screenDelegate->OnBeginTransMove(this, now_screen);
  set_button(LeftBtn, false);
  set_button(RightBtn, false);
}

void ScreenController::Next() {
  // The delegate's veto comes before the blocker and the sound, so a refused move has no effect at
  // all.
  if (screenDelegate && !screenDelegate->OnShouldMoveNext(this, now_screen)) return;
  show_blocker();
  play_move();
  auto* ps = page_snap();
  if (!ps) return;
  // On the first page of section 2 the arrow leaves the section through Back instead of turning
  // the page.
  if (currentSection == 2 && now_screen == 0) {
    Back();
    return;
  }
  // Must precede the page turn: the delegate then still sees the old page in now_screen, and the
  // release handler can't run before the blocks it lifts are in place.
  begin_page_move();
  ps->next();
}

// Mirrors Next, except that the page on which the arrow leaves the section is the first one of
// section 3.
void ScreenController::Previous() {
  if (screenDelegate && !screenDelegate->OnShouldMovePrev(this, now_screen)) return;
  show_blocker();
  play_move();
  auto* ps = page_snap();
  if (!ps) return;
  if (currentSection == 3 && now_screen == 0) {
    Back();
    return;
  }
  begin_page_move();
  ps->previous();
}

// Changes section. Sections 4, 5 and 6 have fixed targets from their first page, whatever MoveMode
// says: 4 goes to D, and both 5 and 6 go to F. Elsewhere MoveMode chooses the neighbouring
// section, so from section 1 it is 0 in Back mode and 2 otherwise.
void ScreenController::Back() {
  if (currentSection == 4 && now_screen == 0) {
    SwitchScreen(2, 1);
    play_move();
    return;
  }
  if ((currentSection == 5 || currentSection == 6) && now_screen == 0) {
    SwitchScreen(4, 0);
    play_move();
    return;
  }
  const int section = MoveMode == CenterMoveMode::Back ? currentSection - 1 : currentSection + 1;
  // Stepping back from section 0 gives -1; only the sound plays and the screen stays.
  if (section < 0) {
    play_move();
    return;
  }
  // The entry row is the first one in the target section flagged back, or row 0 if none is.
  int row = 0;
  for (auto& r : screenRules)
    if (r.section == section && r.back) {
      row = r.row;
      break;
    }
  SwitchScreen(section, row);
  play_move();
}

// Records which buttons were on before hiding them, for MoveBtnLoad to restore. A second call
// without a load in between would record them all as off and lose the earlier state.
void ScreenController::MoveBtnHide() {
  auto on = [](engine::Object* b) { return engine::alive(b) && b->active_self(); };
  ButtonState = {on(LeftBtn), on(RightBtn), on(BottomBtn)};
  set_button(LeftBtn, false);
  set_button(RightBtn, false);
  set_button(BottomBtn, false);
}

void ScreenController::MoveBtnLoad() {
  set_button(LeftBtn, ButtonState.left);
  set_button(RightBtn, ButtonState.right);
  set_button(BottomBtn, ButtonState.bottom);
}

void ScreenController::MoveBtnShow() { MoveBtnLoad(); }

// Strips the click handlers from the left and right arrows, then hides all three buttons.
// MoveBtnLoad restores visibility only, so the handlers have to be attached again separately.
void ScreenController::MoveBtnInit() {
  for (engine::Object* b : {LeftBtn, RightBtn})
    if (engine::alive(b))
      if (auto* btn = b->get_component<engine::Button>()) btn->on_click.clear();
  MoveBtnHide();
}

// The cover colour is shared by the whole engine, so cover_owned_ makes this clear it once after
// its own fade and otherwise leaves a colour set elsewhere alone.
void ScreenController::apply_cover() {
  if (isFading) {
    fadeColor.a = fadeAlpha;
    engine::ScreenCover::color = fadeColor;
    cover_owned_ = true;
  } else if (cover_owned_) {
    engine::ScreenCover::color = engine::Color::clear();
    cover_owned_ = false;
  }
}

// The interval covers each half of the fade, so with fadeinterval at 0.5 the move takes about one
// second.
void ScreenController::ScreenMove(int screen_num) { start_routine(TransScreen(screen_num, fadeinterval), "TransScreen"); }

// Fades out, swaps the two screens' positions under the cover and fades back in, then invokes the
// completion handlers.
engine::Routine ScreenController::TransScreen(int screen_num, float interval) {
  CompleteTransMoveHandler.add({this, "TransMoveCallBack"}, [this] { TransMoveCallBack(); });
  prev_screen = now_screen;
  now_screen = screen_num;
  MoveBtnInit();
  auto obj_at = [this](int i) -> engine::Object* {
    return i >= 0 && i < int(settings.size()) && engine::alive(settings[size_t(i)].obj) ? settings[size_t(i)].obj : nullptr;
  };
  engine::Object* next_obj = obj_at(now_screen);
  // The incoming screen's waiting place is read before the swap, because the outgoing screen will
  // take it over.
  const engine::Vec2 remembered = next_obj ? next_obj->rect().pos : engine::Vec2{};
  isFading = true;
  float t = 0;
  while (t <= interval) {
    // Opacity rises with the elapsed share, so 0.25 of 0.5 gives 0.5. A zero interval goes
    // straight to full cover instead of dividing by zero.
    fadeAlpha = interval > 0 ? std::clamp(t / interval, 0.f, 1.f) : 1.f;
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  // Looked up again because either object may have been destroyed during the fade. The order
  // matters when both indexes are equal: the centre position is written last, so the screen stays
  // visible.
  if (engine::Object* p = obj_at(prev_screen)) p->rect().pos = remembered;
  if (engine::Object* n = obj_at(now_screen)) n->rect().pos = center_pos;
  t = 0;
  while (t <= interval) {
    fadeAlpha = 1.f - (interval > 0 ? std::clamp(t / interval, 0.f, 1.f) : 1.f);
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  isFading = false;
  // With isFading now false, this call takes the other branch and clears the cover.
  apply_cover();
  MoveBtnLoad();
  if (!CompleteTransMoveHandler.empty()) CompleteTransMoveHandler.invoke();
}

// A one-shot handler that TransScreen adds again for each move. It unregisters before the lookups,
// so an early return doesn't leave it behind.
void ScreenController::TransMoveCallBack() {
  CompleteTransMoveHandler.remove({this, "TransMoveCallBack"});
  engine::Object* controller = engine::SceneManager::instance().find_any("Controller");
  engine::Object* gc_obj = controller ? controller->find_child("GameController") : nullptr;
  GameController* gc = gc_obj ? gc_obj->get_component<GameController>() : nullptr;
  if (!gc) return;
  // Only the first component of the object named by StageName is notified, so the stage script
  // must come first there, and the method name must match this spelling.
  if (engine::Object* target = engine::SceneManager::instance().find_any(gc->StageName))
    if (!target->components().empty()) engine::call(target->components().front().get(), "TranceMoveComplete");
}

// Slides or fades depending on the move. Unlike TransScreen, it doesn't invoke
// CompleteTransMoveHandler.
engine::Routine ScreenController::TransMove(int screen_num, float interval) {
  prev_screen = now_screen;
  now_screen = screen_num;
  MoveBtnInit();
  auto obj_at = [this](int i) -> engine::Object* {
    return i >= 0 && i < int(settings.size()) && engine::alive(settings[size_t(i)].obj) ? settings[size_t(i)].obj : nullptr;
  };
  engine::Object* prev = obj_at(prev_screen);
  engine::Object* next = obj_at(now_screen);
  auto slide = [interval](engine::Object* o, engine::Vec2 to) {
    if (!o) return;
    engine::Tweens::instance().play(o, engine::Tween::to([o] { return o->rect().pos; }, [o](engine::Vec2 p) { o->rect().pos = p; }, to, interval));
  };
  // Moves to a screen other than 0 slide left, the old one ending at x = -640. Returning to 0 from
  // "Screen_02" slides right, to 640. Any other return to 0 uses the fade below.
  if (screen_num != 0 || (prev && prev->name() == "Screen_02")) {
    slide(prev, {screen_num != 0 ? -640.f : 640.f, 0});
    slide(next, {0, 0});
    // Waits as long as the tweens run, so the buttons don't return while the screens are still
    // sliding.
    co_await engine::wait_seconds(interval);
    engine::log::info("game", "移動完了ボタン表示");
    MoveBtnLoad();
    co_return;
  }
  const engine::Vec2 remembered = next ? next->rect().pos : engine::Vec2{};
  isFading = true;
  float t = 0;
  while (t <= interval) {
    fadeAlpha = interval > 0 ? std::clamp(t / interval, 0.f, 1.f) : 1.f;
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  if (prev) prev->rect().pos = remembered;
  if (next) next->rect().pos = center_pos;
  t = 0;
  while (t <= interval) {
    fadeAlpha = 1.f - (interval > 0 ? std::clamp(t / interval, 0.f, 1.f) : 1.f);
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  isFading = false;
  apply_cover();
  engine::log::info("game", "移動完了ボタン表示");
  MoveBtnLoad();
}

// Asks the page snap directly, whereas now_screen changes only once a page move has finished; the
// two can differ in between.
int ScreenController::CurrentScreenIndex() const {
  auto* ps = page_snap();
  return ps ? ps->current_page() : -1;
}

std::string ScreenController::GetLocationName() const {
  // now_screen can be -1 when PageChangeHandler found no page snap, so both ends are checked and
  // the name is then empty.
  if (now_screen < 0 || now_screen >= int(settings.size())) return {};
  return settings[size_t(now_screen)].name;
}

void ScreenController::bind(engine::Binder<ScreenController>& b) {
  // An empty string means success; any other result is an error that starts with the path of the
  // bad entry.
  b.custom("settings",
           [](ScreenController* self, const nlohmann::json& j, engine::SceneLoadContext& ctx) -> std::string {
             if (!j.is_array()) return "settings: expected a list of {\"obj\": path, \"name\": letter, \"bgs\": text}";
             // The list gets its full size up front, so the deferred object setters below find
             // their entry by index.
             self->settings.assign(j.size(), {});
             for (size_t i = 0; i < j.size(); ++i) {
               const auto& e = j[i];
               if (!e.is_object()) return "settings/" + std::to_string(i) + ": expected an object";
               for (auto& [k, v] : e.items()) {
                 (void)v;
                 // Unknown keys are refused, so a misspelt key is reported instead of being
                 // silently ignored.
                 if (k != "obj" && k != "name" && k != "bgs") return "settings/" + std::to_string(i) + ": unknown key \"" + k + "\"";
               }
               if (e.contains("name")) {
                 if (!e["name"].is_string()) return "settings/" + std::to_string(i) + "/name: expected a text";
                 self->settings[i].name = e["name"];
               }
               if (e.contains("bgs")) {
                 if (!e["bgs"].is_string()) return "settings/" + std::to_string(i) + "/bgs: expected a text";
                 self->settings[i].bgs = e["bgs"];
               }
               if (e.contains("obj")) {
                 // The object is filled in through a callback that may run after this loop, hence
                 // the index captured by value and not a reference to the entry.
                 auto err = engine::detail::defer_ref(self, e["obj"], ctx, [i](engine::Component* c, engine::Object* o) -> std::string {
                   static_cast<ScreenController*>(c)->settings[i].obj = o;
                   return {};
                 });
                 if (!err.empty()) return "settings/" + std::to_string(i) + "/obj: " + err;
               }
             }
             return {};
           })
      .ref<&ScreenController::Screen>("Screen")
      .ref<&ScreenController::DenyScreen>("DenyScreen")
      .ref<&ScreenController::LeftBtn>("LeftBtn")
      .ref<&ScreenController::RightBtn>("RightBtn")
      .ref<&ScreenController::BottomBtn>("BottomBtn")
      .ref<&ScreenController::UpWindow>("UpWindow")
      .ref<&ScreenController::UpItem>("UpItem")
      .field<&ScreenController::fadeinterval>("fadeinterval")
      .field<&ScreenController::DebugMode>("DebugMode")
      .inject<&ScreenController::gameController>("gameController")
      .inject<&ScreenController::itemController>("itemController")
      .inject<&ScreenController::hintController>("hintController")
      .inject<&ScreenController::upwinController>("upwinController")
      .inject<&ScreenController::upitemController>("upitemController")
      .method<&ScreenController::InitScreen>("InitScreen")
      .method<&ScreenController::ScrollSnapReload>("ScrollSnapReload")
      .method<&ScreenController::ExchangeScreen>("ExchangeScreen")
      .method<&ScreenController::SwitchScreen>("SwitchScreen")
      .method<&ScreenController::MoveRow>("MoveRow")
      .method<&ScreenController::Next>("Next")
      .method<&ScreenController::Previous>("Previous")
      .method<&ScreenController::Back>("Back")
      .method<&ScreenController::MoveBtnHide>("MoveBtnHide")
      .method<&ScreenController::MoveBtnLoad>("MoveBtnLoad")
      .method<&ScreenController::MoveBtnShow>("MoveBtnShow")
      .method<&ScreenController::MoveBtnInit>("MoveBtnInit")
      .method<&ScreenController::ScreenMove>("ScreenMove")
      .method<&ScreenController::TransScreen>("TransScreen")
      .method<&ScreenController::TransMove>("TransMove")
      .method<&ScreenController::CurrentScreenIndex>("CurrentScreenIndex")
      .method<&ScreenController::GetLocationName>("GetLocationName")
      .property<&ScreenController::currentSection>("currentSection")
      .property<&ScreenController::now_screen>("now_screen")
      .property<&ScreenController::prev_screen>("prev_screen");
}

}  // namespace game
