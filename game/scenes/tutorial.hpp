#pragma once
// The how-to-play scripts. Tutotial drives the three-page overlay made from the built-in resource
// "Tutorial" (by the menu and the game controller): a strip of pages slides left and right in
// 0.1 s, and while it slides the buttons that could start a second slide are switched off.
// OptinTutolial is the explanation page ("OptinTutorial") shown before the tracking-consent
// prompt; the ad start-up polls its flag. TutolialMakerController fades a hint marker in when the
// player has not dragged for a while; makerRotate moves a marker along a circle.
#include "engine/core/registry.hpp"

namespace engine {
class Button;
}

namespace game {

class myFade;

// Makes the "Tutorial" overlay at the origin with no rotation, on top of the stage: beside the
// scene object "UI" (the header, footer and inventory), as the last child of its canvas, so that
// it covers open up windows and the close-up too. Null (logged) when the resource is missing.
engine::Object* MakeTutorialOverlay();

class Tutotial : public engine::Component {
 public:
  MZ_SCRIPT(Tutotial, engine::Component);
  engine::Object* bgFrame = nullptr;  // the strip of pages; its x selects the page
  engine::Button* nextbtn = nullptr;
  engine::Button* prevbtn = nullptr;
  engine::Button* nextbtn2 = nullptr;
  engine::Button* prevbtn2 = nullptr;
  engine::Button* closebtn = nullptr;

  // The strip's x for pages 1, 2 and 3.
  static constexpr float kPage1 = 332, kPage2 = -397, kPage3 = -1125;
  static constexpr float kMoveSeconds = 0.1f;

  void Nextbtnhide();
  void patarn2Show();
  void patarn3Show();
  // The page on show (1 to 3), from the strip's position.
  int page() const;

  void start() override;
  static void bind(engine::Binder<Tutotial>& b);

 private:
  void slide(float to, std::initializer_list<engine::Button*> blocked);
  void jump(float to);
  bool wired_ = false;
};

class OptinTutolial : public engine::Component {
 public:
  MZ_SCRIPT(OptinTutolial, engine::Component);
  bool isOptinTutolialComplete = false;
  bool isTapStart = false;
  static constexpr float kHandsFromY = -790, kHandsToY = -166, kHandsX = 154;

  void AnimationStart();
  void start() override;
  static void bind(engine::Binder<OptinTutolial>& b);
};

class TutolialMakerController : public engine::Component {
 public:
  MZ_SCRIPT(TutolialMakerController, engine::Component);
  engine::Object* tutorialmaker = nullptr;  // its own object when not set
  float addTime = 0;
  int timeout = 3;
  bool isDrag = false;
  bool istimeoutFlg = false, isFadeInflg = false, isFadeInEndflg = false, isFadeOutflg = false, isFadeOutEndflg = false;

  void update() override;
  static void bind(engine::Binder<TutolialMakerController>& b);

 private:
  myFade* fade_ = nullptr;
  bool shown_ = false;
};

class makerRotate : public engine::Component {
 public:
  MZ_SCRIPT(makerRotate, engine::Component);
  int speed = 2;     // radians per second
  int radius = 200;
  engine::Vec2 defPosition;
  float x = 0, y = 0;
  void start() override;
  void update() override;
  static void bind(engine::Binder<makerRotate>& b);
};

}  // namespace game
