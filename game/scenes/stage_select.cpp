/*
 * Turns the clear flags into tile states and lets a tap select, enter or refuse a stage. start
 * reads the flags before mark runs, since mark derives a tile's look and its entry in states_ from
 * them; OnClick later consults that entry, not the flags. The active highlight is the memory of
 * what is selected. Every way out goes through leave, which sets leaving_ and shuts the buttons
 * before the scene load is requested.
 */
#include "game/scenes/stage_select.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/util/extensions.hpp"

#include <algorithm>

namespace game {

namespace {
bool name_has(const engine::Object* o, std::string_view part) { return o->name().find(part) != std::string::npos; }

// Null for a null button, for one without the child "element", and for an element without the
// script, so callers need a single check.
SelectElement* element_of(const engine::Object* button) {
  engine::Object* e = button ? button->find_child("element") : nullptr;
  return e ? e->get_component<SelectElement>() : nullptr;
}

void set_taps(engine::Object* button, bool on) {
  if (auto* img = button->get_component<engine::Image>()) img->raycast_target = on;
}

bool takes_taps(const engine::Object* button) {
  auto* img = button->get_component<engine::Image>();
  return img && img->raycast_target;
}

void show(engine::Object* o, bool on) {
  if (o) o->set_active(on);
}

// A small bounce so that the selection is felt as well as seen.
void pop(engine::Object* o) {
  auto& tw = engine::Tweens::instance();
  // An unfinished bounce is stopped and the scale put back to 1 first, so quick repeats start from
  // rest instead of adding up.
  tw.kill_owner(o);
  o->rect().scale = {1, 1};
  tw.play(o, engine::Tween::punch([o] { return o->rect().scale; }, [o](engine::Vec2 s) { o->rect().scale = s; },
                                  {0.12f, 0.12f}, 0.3f, 6, 0.5f));
}
}  // namespace

void SelectElement::bind(engine::Binder<SelectElement>& b) { b.field<&SelectElement::index>("index"); }

// A stage is open when it is the first, is cleared itself, or follows a cleared one. With flags
// {1, 9, 9}, indexes 0 and 1 are open and index 2 is not, because flags[1] is 9.
bool StageSelect::IsOpen(const std::vector<int>& flags, int i) {
  if (i < 0 || i >= int(flags.size())) return false;
  return i == 0 || flags[i] == 1 || flags[i - 1] == 1;
}

void StageSelect::start() {
  if (engine::Prefs::instance().get_int("ENDINGSAVE", 9) == 1) show(endingobj, true);
  // Kept before any notice replaces the text; ShowNotice puts it back.
  if (GuideText) guide_default_ = GuideText->text;

  SelectBtns.clear();
  if (engine::alive(SelectBox)) {
    std::vector<engine::Object*> kids;
    for (auto& c : SelectBox->children()) kids.push_back(c.get());
    std::stable_sort(kids.begin(), kids.end(),
                     [](engine::Object* a, engine::Object* b) { return culture_compare(a->name(), b->name()) < 0; });
    for (engine::Object* k : kids) {
      show(k->find_child("highlight"), false);
      show(k->find_child("icon1"), false);
      show(k->find_child("icon2"), false);
      SelectBtns.push_back(k);
    }
    // The buttons are laid out in name order, whatever order the scene lists them in.
    sort_children_by_name(SelectBox);
  } else {
    engine::log::warn("game", "StageSelect on {}: no SelectBox, no stages to choose", obj().path());
  }

  // Twenty zeros stand in when there is no query manager: IsOpen then opens stage 1 alone. Real
  // flags replace the whole list, its length included.
  clearflgs.assign(20, 0);
  if (querymanager) {
    const auto flags = querymanager->GetAllStageClearFlg();
    clearflgs.assign(flags.begin(), flags.end());
  } else {
    engine::log::warn("game", "StageSelect: no query manager; every stage counts as not played");
  }

  for (engine::Object* b : SelectBtns) {
    auto* trigger = b->get_component<engine::PointerTrigger>();
    if (!trigger) trigger = b->add_component<engine::PointerTrigger>();
    // The target is found by a fresh raycast at the pointer, so OnClick gets the object actually
    // hit, perhaps a child of the button, and not always b.
    trigger->on_pointer_down.once({this, "OnClick"}, [this](engine::Vec2 p) {
      OnClick(engine::PointerInput::instance().raycast(p));
    });
    mark(b);
  }

  if (StageManager* sm = StageManager::Find(); sm && !sm->notice.empty()) {
    ShowNotice(sm->notice);
    sm->notice.clear();
  }
}

void StageSelect::ShowNotice(const std::string& line) {
  if (!engine::alive(GuideText)) return;
  GuideText->text = line;
  auto& timers = engine::Timers::instance();
  // An older timer would wipe the newer line: with notices at 0 s and 2 s the default text returns
  // at 5 s, not at 3 s.
  if (notice_timer_) timers.cancel_id(notice_timer_);
  notice_timer_ = timers.after(&obj(), 3.f, false, [this] {
    notice_timer_ = 0;
    if (engine::alive(GuideText)) GuideText->text = guide_default_;
  }, this, "ShowNotice");
}

void StageSelect::mark(engine::Object* button) {
  std::vector<engine::Object*> marks;
  engine::Object* deny = nullptr;
  for (auto& c : button->children()) {
    if (name_has(c.get(), "icon")) marks.push_back(c.get());
    if (!deny && name_has(c.get(), "deny")) deny = c.get();
  }
  SelectElement* el = element_of(button);
  // A tile without a usable index is left unmarked and gets no entry in states_, so state_of
  // reports it as locked.
  if (!el || el->index < 0 || el->index >= int(clearflgs.size())) return;
  const int i = el->index;
  const int f = clearflgs[i];
  for (auto* m : marks) show(m, false);
  // Every tile takes taps: a closed one answers with a shake and a line.
  set_taps(button, true);
  const bool built = StageManager::IsBuilt(i + 1);
  show(button->find_child("soon"), !built);
  show(button->find_child("Label"), built);
  // A stage not built yet is greyed a little, so it reads as "not yet" before it is tapped.
  if (auto* img = button->get_component<engine::Image>()) img->color = built ? engine::Color::white() : engine::Color{0.8f, 0.78f, 0.76f, 1.f};
  TileState state = TileState::open;
  if (!built) {
    state = TileState::unbuilt;
    show(deny, false);
  } else if (IsOpen(clearflgs, i)) {
    // Only a real flag earns a mark: with the flags missing (0) stage 1 is open but unmarked.
    if (!marks.empty()) {
      if (f == 9) show(marks.back(), true);
      else if (f == 1) show(marks.front(), true);
    }
    show(deny, false);
  } else {
    state = TileState::locked;
    // The locked mark needs a real 9; a locked stage with flag 0 shows no mark.
    if (f == 9) show(deny, true);
  }
  states_.emplace_back(button, state);
}

// Climbs from the hit object to the stage button that holds it, so a tap on "icon1" counts as its
// tile. An object outside the stage buttons comes back unchanged, and a stage button that takes no
// taps gives null.
engine::Object* StageSelect::button_at(engine::Object* hit) const {
  for (engine::Object* o = hit; o; o = o->parent()) {
    if (std::find(SelectBtns.begin(), SelectBtns.end(), o) != SelectBtns.end())
      // A locked stage's own picture takes no taps; its marks must not let one through either.
      return takes_taps(o) ? o : nullptr;
  }
  return hit;
}

StageSelect::TileState StageSelect::state_of(const engine::Object* button) const {
  for (auto& [b, state] : states_)
    if (b == button) return state;
  return TileState::locked;
}

void StageSelect::refuse(engine::Object* button, TileState state, int stage) {
  SoundManager::Instance()->playSE("stage10_err");
  auto& tw = engine::Tweens::instance();
  tw.kill_owner(button);
  // A shake cut short leaves the tile tilted; without this the next punch could take that tilt as
  // its resting angle.
  button->rect().rotation = 0;
  tw.play(button, engine::Tween::punch([button] { return button->rect().rotation; },
                                       [button](float r) { button->rect().rotation = r; }, 8.f, 0.4f, 6, 0.6f));
  if (state == TileState::unbuilt)
    ShowNotice("ステージ" + std::to_string(stage) + "は まだ じゅんびちゅう だよ。");
  else
    ShowNotice("まえの ステージを クリアすると あそべるよ。");
  // Dropping the selection means the next tap on an open stage selects it again instead of
  // entering.
  for (engine::Object* b : SelectBtns) show(b->find_child("highlight"), false);
}

void StageSelect::OnClick(engine::Object* tapped) {
  engine::Object* t = button_at(tapped);
  if (!engine::alive(t) || leaving_) return;
  if (std::find(SelectBtns.begin(), SelectBtns.end(), t) != SelectBtns.end())
    if (TileState state = state_of(t); state != TileState::open) {
      SelectElement* el = element_of(t);
      refuse(t, state, el ? el->index + 1 : 0);
      return;
    }
  // The index counts from 0 and stageno from 1: index 4 gives stage 5. It is set before GoStage
  // can ask for the stage scene.
  if (SelectElement* el = element_of(t); el && el->index >= 0) StageManager::Instance()->stageno = el->index + 1;
  engine::Object* highlight = t->find_child("highlight");
  if (!highlight) return;
  // An active highlight means an earlier tap chose this tile, so this one enters it.
  if (highlight->active_self()) {
    GoStage();
  } else {
    highlight->set_active(true);
    pop(highlight);
  }
  for (engine::Object* b : SelectBtns)
    if (b != t) show(b->find_child("highlight"), false);
}

void StageSelect::leave(const char* scene) {
  // OnClick checks the flag, so further taps do nothing even if an object still receives them.
  leaving_ = true;
  for (auto* b : btns)
    if (engine::alive(b)) b->interactable = false;
  for (auto* b : SelectBtns)
    if (engine::alive(b)) set_taps(b, false);
  FadeManager::Instance()->LoadScene(scene, 2);
}

void StageSelect::GoStage() {
  SoundManager::Instance()->playSE("bell");
  leave(scene_names::Game);
}

void StageSelect::GoTitle() {
  SoundManager::Instance()->playSE("up");
  leave(scene_names::Title);
}

void StageSelect::GoOpening() { leave(scene_names::Opening); }

void StageSelect::GoEnding() { leave(scene_names::Ending); }

void StageSelect::bind(engine::Binder<StageSelect>& b) {
  b.ref<&StageSelect::querymanager>("querymanager")
      .ref<&StageSelect::btns>("btns")
      .ref<&StageSelect::endingobj>("endingobj")
      .ref<&StageSelect::SelectBox>("SelectBox")
      .ref<&StageSelect::GuideText>("GuideText")
      .method<&StageSelect::OnClick>("OnClick")
      .method<&StageSelect::GoStage>("GoStage")
      .method<&StageSelect::GoTitle>("GoTitle")
      .method<&StageSelect::GoOpening>("GoOpening")
      .method<&StageSelect::GoEnding>("GoEnding");
}

}  // namespace game
