/*
 * Plays the opening as pages of text over pictures, then starts the first stage. A routine shows
 * the first picture and, after a pause, the first page; each tap then advances textPointer and
 * redraws. The last tap and the skip both end in GameStart, where started_ lets the load happen
 * once and silences later input.
 */
#include "game/scenes/opening.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"

#include <algorithm>

namespace game {

namespace {
constexpr float kTextFade = 0.35f;
constexpr float kPictureFade = 0.6f;

// Adds a CanvasGroup where the picture has none, so the fade always has an alpha to write to.
engine::CanvasGroup* group_of(engine::Object* o) {
  auto* g = o->get_component<engine::CanvasGroup>();
  return g ? g : o->add_component<engine::CanvasGroup>();
}
}  // namespace

void Opening::awake() {
  if (textBtn) textBtn->on_click.once({this, "OnTextButton"}, [this] { OnTextButton(); });
  // Everything is hidden first, so that nothing shows before start brings up the first picture.
  for (auto* p : pictures)
    if (engine::alive(p)) p->set_active(false);
  if (engine::alive(serifArea)) serifArea->set_active(false);
}

void Opening::start() { start_routine(StartRoutine(), "StartRoutine"); }

engine::Routine Opening::StartRoutine() {
  SoundManager::Instance()->playBGM("semi_1");
  // The first picture comes up while the music starts; the words follow.
  ShowPicture(0, false);
  co_await engine::wait_seconds(2.f);
  // A skip during the two-second wait has already begun the load, so no page may appear.
  if (started_) co_return;
  ShowPage();
}

void Opening::ShowPicture(int page, bool at_once) {
  if (pictures.empty()) return;
  // With three pictures, page 5 shows index 2: extra pages keep the last picture, and the check
  // below then avoids fading it in again.
  const int k = std::clamp(page, 0, int(pictures.size()) - 1);
  if (k == picture_shown_) return;
  engine::Object* next = pictures[k];
  engine::Object* prev = picture_shown_ >= 0 ? pictures[picture_shown_] : nullptr;
  picture_shown_ = k;
  auto& tw = engine::Tweens::instance();
  if (engine::alive(next)) {
    tw.kill_owner(next);
    // Moved to the end of its siblings so that it is drawn over the old picture while fading in.
    next->set_as_last_sibling();
    next->set_active(true);
    auto* g = group_of(next);
    g->alpha = at_once ? 1.f : 0.f;
    if (!at_once) tw.play(next, engine::Tween::value(0.f, 1.f, kPictureFade, [g](float a) { g->alpha = a; }));
  }
  // The list may hold the same object twice; hiding it as the old picture would then hide the new
  // one too.
  if (engine::alive(prev) && prev != next) {
    tw.kill_owner(prev);
    // The old picture stays under the new one until that one covers it.
    tw.delayed_call(prev, at_once ? 0.f : kPictureFade, [prev] { prev->set_active(false); });
  }
}

void Opening::ShowPage() {
  if (!engine::alive(serifArea) || !textLabel) return;
  // A pointer outside the list gives an empty text instead of a bad access.
  const bool has_page = textPointer >= 0 && textPointer < int(textList.size());
  textLabel->text = has_page ? textList[textPointer] : std::string();
  serifArea->set_active(true);
  ShowPicture(textPointer, false);
  engine::Text* t = textLabel;
  auto& tw = engine::Tweens::instance();
  // Owned by the label's object, so that the fade dies with it.
  tw.kill_owner(t->object());
  // Cleared before the tween starts, so the new words do not flash at full strength.
  t->color.a = 0;
  tw.play(t->object(), engine::Tween::value(0.f, 1.f, kTextFade, [t](float a) { t->color.a = a; }));
}

void Opening::OnTextButton() {
  if (started_) return;
  SoundManager::Instance()->playSE("up");
  // With three pages, two taps lead to pages 1 and 2 and the third ends the text. An empty list
  // ends on the first tap.
  if (textPointer + 1 >= int(textList.size())) {
    EndText();
    return;
  }
  ++textPointer;
  ShowPage();
}

// Clears the text and rewinds before GameStart, whose guard makes a repeated call harmless to the
// load.
void Opening::EndText() {
  textPointer = 0;
  if (textLabel) textLabel->text.clear();
  if (engine::alive(serifArea)) serifArea->set_active(false);
  GameStart();
}

void Opening::TextEndEvent() { EndText(); }

void Opening::Skip() {
  // Checked before the sound, so that taps after the start stay silent.
  if (started_) return;
  SoundManager::Instance()->playSE("up");
  TextEndEvent();
}

void Opening::GameStart() {
  // A skip and a last tap in the same moment must not load the stage twice.
  if (started_) return;
  started_ = true;
  engine::log::info("game", "GameStart");
  auto& prefs = engine::Prefs::instance();
  // Written and saved only the first time, and before the scene change.
  if (prefs.get_string("OPENINGFLAG", "NO") == "NO") {
    prefs.set_string("OPENINGFLAG", "YES");
    prefs.save();
  }
  if (engine::alive(SkipBtn)) SkipBtn->set_active(false);
  // Set before the load, because the game scene takes its stage from StageManager.
  StageManager::Instance()->stageno = 1;
  SoundManager::Instance()->stopFadeBGM(1);
  FadeManager::Instance()->LoadScene(scene_names::Game, 2);
}

void Opening::bind(engine::Binder<Opening>& b) {
  b.ref<&Opening::serifArea>("serifArea")
      .ref<&Opening::textLabel>("textLabel")
      .ref<&Opening::textBtn>("textBtn")
      .field<&Opening::textList>("textList")
      .field<&Opening::textPointer>("textPointer")
      .ref<&Opening::pictures>("pictures")
      .ref<&Opening::SkipBtn>("SkipBtn")
      .method<&Opening::OnTextButton>("OnTextButton")
      .method<&Opening::TextEndEvent>("TextEndEvent")
      .method<&Opening::Skip>("Skip")
      .method<&Opening::GameStart>("GameStart");
}

}  // namespace game
