/*
 * Runs the tutorial pages and the idle hint. Tutotial slides one strip, bgFrame, sideways between
 * fixed positions and has no page variable: page works the number out from where the strip stands.
 * OptinTutolial repeats a hand movement by chaining tweens that start each other.
 * TutolialMakerController steps through a cycle of flags, from idle to fade-in, shown and
 * fade-out, as update is called, and makerRotate moves its object in a circle. Tweens are played
 * under the object they move, so jump can stop a slide by its owner.
 */
#include "game/scenes/tutorial.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/sound/sound_manager.hpp"

#include <cmath>

namespace game {

namespace {
void set_interactable(std::initializer_list<engine::Button*> buttons, bool on) {
  for (auto* b : buttons)
    if (engine::alive(b)) b->interactable = on;
}
}  // namespace

engine::Object* MakeTutorialOverlay() {
  auto& sm = engine::SceneManager::instance();
  engine::Object* ui = sm.find_any("UI");
  // The overlay becomes a sibling of "UI"; when "UI" has no parent it goes under "UI" itself, and
  // without "UI" the parent is null.
  engine::Object* parent = ui && ui->parent() ? ui->parent() : ui;
  engine::Object* t = sm.instantiate("Tutorial", parent);
  if (!t) {
    engine::log::warn("game", "the \"Tutorial\" resource could not be made");
    return nullptr;
  }
  t->rect().pos = {0, 0};
  t->rect().rotation = 0;
  t->set_as_last_sibling();
  return t;
}

// ---------------------------------------------------------------- Tutotial
void Tutotial::start() {
  if (wired_) return;
  wired_ = true;
  if (closebtn)
    closebtn->on_click.once({this, "closebtn"}, [this] {
      SoundManager::Instance()->playSE("keyboard1");
      obj().destroy();
    });
  // Wires one page button: a tap slides the strip to `to`, and the `blocked` buttons stay off
  // until the slide completes, so that no second slide starts from them meanwhile. A missing
  // button is logged and the others are still wired.
  auto page_button = [this](engine::Button* b, const char* tag, float to, std::initializer_list<engine::Button*> blocked) {
    if (!b) {
      engine::log::warn("game", "Tutotial on {}: no {} button", obj().path(), tag);
      return;
    }
    // The lambda needs its own copy: the array behind an initializer_list ends with the
    // page_button call, long before a tap.
    std::vector<engine::Button*> list(blocked);
    b->on_click.once({this, tag}, [this, b, to, list] {
      // A second tap during the slide finds the button switched off (Button::click checks).
      if (!b->interactable) return;
      SoundManager::Instance()->playSE("up");
      for (auto* x : list)
        if (engine::alive(x)) x->interactable = false;
      if (!engine::alive(bgFrame)) return;
      engine::Object* strip = bgFrame;
      engine::Tweens::instance().play(
          strip, engine::Tween::to([strip] { return strip->rect().pos.x; }, [strip](float v) { strip->rect().pos.x = v; }, to,
                                   kMoveSeconds)
                     .on_complete([list] {
                       for (auto* x : list)
                         if (engine::alive(x)) x->interactable = true;
                     }));
    });
  };
  page_button(nextbtn, "nextbtn", kPage2, {nextbtn, prevbtn, closebtn});
  page_button(prevbtn, "prevbtn", kPage1, {nextbtn, prevbtn, closebtn});
  page_button(nextbtn2, "nextbtn2", kPage3, {nextbtn2, prevbtn2, closebtn});
  page_button(prevbtn2, "prevbtn2", kPage2, {nextbtn2, prevbtn2, closebtn});
}

void Tutotial::jump(float to) {
  if (!engine::alive(bgFrame)) return;
  // A slide still running would go on writing pos.x and pull the strip away from the page just
  // set.
  engine::Tweens::instance().kill_owner(bgFrame);
  bgFrame->rect().pos.x = to;
}

// Gives the page whose position is nearest, the lower one on a tie, so during a slide the number
// changes about halfway. Distances of 300, 100 and 500 give page 2; without the strip the answer
// is 0.
int Tutotial::page() const {
  if (!engine::alive(bgFrame)) return 0;
  const float x = bgFrame->rect().pos.x;
  const float d1 = std::fabs(x - kPage1), d2 = std::fabs(x - kPage2), d3 = std::fabs(x - kPage3);
  return d1 <= d2 && d1 <= d3 ? 1 : d2 <= d3 ? 2 : 3;
}

void Tutotial::Nextbtnhide() {
  if (!nextbtn) return;
  nextbtn->interactable = false;
  if (auto* img = nextbtn->obj().get_component<engine::Image>()) img->set_enabled(false);
}

void Tutotial::patarn2Show() {
  jump(kPage2);
  if (nextbtn2) {
    nextbtn2->interactable = false;
    nextbtn2->obj().set_active(false);
  }
  set_interactable({prevbtn, closebtn}, true);
}

void Tutotial::patarn3Show() {
  jump(kPage3);
  set_interactable({prevbtn2, closebtn}, true);
}

void Tutotial::bind(engine::Binder<Tutotial>& b) {
  b.ref<&Tutotial::bgFrame>("bgFrame")
      .ref<&Tutotial::nextbtn>("nextbtn")
      .ref<&Tutotial::prevbtn>("prevbtn")
      .ref<&Tutotial::nextbtn2>("nextbtn2")
      .ref<&Tutotial::prevbtn2>("prevbtn2")
      .ref<&Tutotial::closebtn>("closebtn")
      .method<&Tutotial::Nextbtnhide>("Nextbtnhide")
      .method<&Tutotial::patarn2Show>("patarn2Show")
      .method<&Tutotial::patarn3Show>("patarn3Show")
      .property<&Tutotial::page>("page");
}

// ---------------------------------------------------------------- OptinTutolial
void OptinTutolial::start() {
  if (engine::Object* o = obj().find_child("Button"))
    if (auto* b = o->get_component<engine::Button>())
      b->on_click.once({this, "Button"}, [this, b] {
        isOptinTutolialComplete = true;
        b->interactable = false;
      });
  AnimationStart();
}

// One round is a 2 second move, a 1 second pause made from a tween that changes nothing, then a
// jump back to the start and a call to itself. The first round begins wherever the scene placed
// the hand.
void OptinTutolial::AnimationStart() {
  engine::Object* hands = obj().find_child("hands");
  if (!hands) return;
  engine::Tweens::instance().play(
      hands, engine::Tween::to([hands] { return hands->rect().pos.y; }, [hands](float v) { hands->rect().pos.y = v; }, kHandsToY, 2.f)
                 .on_complete([this, hands] {
                   // A second later the hand starts again from the top, for as long as the page exists.
                   engine::Tweens::instance().play(hands, engine::Tween::value(0.f, 1.f, 1.f, [](float) {}).on_complete([this, hands] {
                     if (!engine::alive(hands)) return;
                     hands->rect().pos = {kHandsX, kHandsFromY};
                     // True from the end of the first round, about 3 seconds in.
                     isTapStart = true;
                     AnimationStart();
                   }));
                 }));
}

void OptinTutolial::bind(engine::Binder<OptinTutolial>& b) {
  b.method<&OptinTutolial::AnimationStart>("AnimationStart")
      .property<&OptinTutolial::isOptinTutolialComplete>("isOptinTutolialComplete")
      .property<&OptinTutolial::isTapStart>("isTapStart");
}

// ---------------------------------------------------------------- TutolialMakerController
void TutolialMakerController::update() {
  engine::Object* marker = engine::alive(tutorialmaker) ? tutorialmaker : &obj();
  // Dragging holds the idle time at zero, so the fade-in waits for `timeout` seconds without a
  // drag.
  if (isDrag) addTime = 0;
  if (addTime >= float(timeout) && !istimeoutFlg) {
    addTime = 0;
    // Stays set until the fade-out is over, so a cycle has one fade-in however long the player
    // waits.
    istimeoutFlg = true;
    engine::log::info("game", "タイムアウト");
    fade_ = marker->add_component<myFade>();
    fade_->fadechain = true;
    fade_->isFadeIn = true;
    isFadeInflg = true;
  }
  if (isFadeInflg && !isFadeInEndflg && fade_ && fade_->finished()) {
    marker->destroy_component(fade_);
    fade_ = nullptr;
    isFadeInEndflg = true;
    shown_ = true;
  }
  // A drag during the fade-in has no effect until shown_ is set; if it is still going on then, the
  // fade-out starts in the same update.
  if (shown_ && isDrag && !isFadeOutflg) {
    engine::log::info("game", "awwww");
    fade_ = marker->add_component<myFade>();
    fade_->fadechain = true;
    fade_->isFadeOut = true;
    isFadeOutflg = true;
  }
  if (isFadeOutflg && fade_ && fade_->finished()) {
    marker->destroy_component(fade_);
    fade_ = nullptr;
    isFadeOutEndflg = true;
    // The cycle starts again.
    istimeoutFlg = isFadeInflg = isFadeInEndflg = isFadeOutflg = isFadeOutEndflg = false;
    shown_ = false;
  }
  addTime += engine::Time::delta_time();
}

void TutolialMakerController::bind(engine::Binder<TutolialMakerController>& b) {
  b.ref<&TutolialMakerController::tutorialmaker>("tutorialmaker")
      .field<&TutolialMakerController::timeout>("timeout")
      .field<&TutolialMakerController::isDrag>("isDrag");
}

// ---------------------------------------------------------------- makerRotate
void makerRotate::start() { defPosition = obj().rect().pos; }

void makerRotate::update() {
  const float t = float(engine::Time::time());
  // With radius 10 the offset is (0, 10) at time 0. The angle is in radians, so speed 2 takes
  // about 3.14 seconds a round; the fixed centre defPosition keeps the offsets from adding up.
  x = float(radius) * std::sin(float(speed) * t);
  y = float(radius) * std::cos(float(speed) * t);
  obj().rect().pos = {defPosition.x + x, defPosition.y + y};
}

void makerRotate::bind(engine::Binder<makerRotate>& b) {
  b.field<&makerRotate::speed>("speed").field<&makerRotate::radius>("radius");
}

}  // namespace game
