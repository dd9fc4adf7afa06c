#pragma once
// Scene changes with fades, and the two fade scripts of scene content.
//
// FadeManager: the one scene-surviving instance through which every scene change after the boot
// scene goes: the screen fades to white, the scene loads, an interstitial ad may play while the
// screen is still covered, then the screen fades back in over one second. It also fades single
// images and canvas groups for other scripts (CompleteFadeOutHandler fires at the end).
// The cover is the engine's full-screen ScreenCover, written whenever the fade value changes.
//
// Interstitials are offered through the video-ad script ("VideoAds", by name): its
// "isAvailable_Interstitial" answers whether one is ready, "InterstitialShow" shows it, and the
// result comes back by name: FadeManager asks "AddInterstitialListener"(this, "OnInterstitialResult")
// and expects "OnInterstitialResult" to be called once with the result's name ("CLOSE",
// "FAILED"). Without the video-ad script no interstitial is ever ready.
//
// Fade: a tweened full-screen panel for cut-aways. myFade: a per-frame fading image.
// Main thread only.
#include "engine/anim/tween.hpp"
#include "engine/core/event.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/singleton.hpp"
#include "engine/ui/widgets.hpp"

#include <functional>
#include <string>
#include <vector>

namespace game {

class FadeManager : public engine::Component {
 public:
  MZ_SCRIPT(FadeManager, engine::Component);
  static FadeManager* Instance() { return engine::Singleton<FadeManager>::Instance(); }

  std::vector<std::string> NoInterstitialSceneNames{"TitleScene", "EndingScene", "StageSelectScene", "OpeningScene"};
  std::string OldScene;
  std::string NowScene;
  bool isInterstitial = false;
  float fadeAlpha = 0;
  engine::Color fadeColor = engine::Color::white();
  bool isFading = false;
  bool DebugMode = false;
  engine::Event<> CompleteFadeOutHandler;

  // Fades out over `interval` seconds, loads `scene`, maybe shows an interstitial, fades in
  // over one second.
  void LoadScene(const std::string& scene, float interval);
  // A white fade out and in of `interval` seconds each around a scene load, with the interface
  // sliding in on every later scene load.
  void MiniLoadScene(const std::string& scene, float interval);
  // Fade an image / a canvas group from opaque to transparent; the routines themselves are
  // TransFadeOut, for callers that start and wait for them.
  void FadeOutImage(engine::Image* image, float interval);
  void FadeOutGroup(engine::CanvasGroup* group, float interval);
  engine::Routine TransFadeOut(engine::Image* image, float interval);
  engine::Routine TransFadeOut(engine::CanvasGroup* group, float interval);

  // The interstitial's result, by name.
  void OnInterstitialResult(const std::string& result);

  void awake() override;
  void on_destroy() override;
  static void bind(engine::Binder<FadeManager>& b);

 private:
  engine::Routine TransScene(std::string scene, float interval);
  engine::Routine FadeInRoutine();
  engine::Routine MiniTransScene(std::string scene, float interval);
  void OnSceneLoaded(const std::string& scene);
  void OnMiniSceneLoaded(const std::string& scene);
  void StartFadeIn();
  void apply_cover();
  bool cover_owned_ = false;
  bool mini_entry_registered_ = false;
  bool awaiting_interstitial_ = false;
};

class Fade : public engine::Component {
 public:
  MZ_SCRIPT(Fade, engine::Component);
  // Shows the panel and fades its image in over `During` seconds, then calls OnComplete.
  void In(float During, std::function<void()> OnComplete = {});
  // Fades the image out over `During` seconds, hides the panel, then calls OnComplete.
  void Out(float During, std::function<void()> OnComplete = {});
  // In(0.6); OnInComplete; one second later (real time) Out(0.6); OnOutComplete.
  void Chain(std::function<void()> OnInComplete = {}, std::function<void()> OnOutComplete = {});

  static void bind(engine::Binder<Fade>& b);

 private:
  void InByName(float During) { In(During); }
  void OutByName(float During) { Out(During); }
  void ChainByName() { Chain(); }
  engine::Image* image() const;
};

class myFade : public engine::Component {
 public:
  MZ_SCRIPT(myFade, engine::Component);
  bool isFadeOut = false;
  bool isFadeIn = false;
  bool isFinishDestroy = false;
  bool fadechain = false;
  float speed = 0.01f;  // alpha per frame
  float timeout = 3.f;  // seconds
  std::function<void()> onCompleteFadeIn;
  std::function<void()> onCompleteFadeOut;
  float red = 1, green = 1, blue = 1, alfa = 1;

  void InitFade();
  bool finished() const { return end_; }

  void start() override;
  void update() override;
  static void bind(engine::Binder<myFade>& b);

 private:
  bool end_ = false;
  float time_ = 0;
  bool timed_out_ = false;
};

}  // namespace game
