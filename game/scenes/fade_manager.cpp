/*
 * Drives a full-screen cover through scene changes and fades single images, groups and panels. A
 * normal change runs as a chain: a routine raises the cover to opaque, the load event decides
 * whether an ad is shown, and the ad's result or the lack of one starts the fade-in. The mini
 * change does both fades in one routine. These paths share isFading, fadeAlpha and fadeColor,
 * which apply_cover turns into the visible cover, so the fields must be set before it is called.
 * The two panel scripts work on their own Image and leave the cover alone.
 */
#include "game/scenes/fade_manager.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/util/by_name.hpp"

#include <algorithm>

namespace game {

namespace {
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
// Progress through an interval, held to 0..1: 0.5 s of 2 s gives 0.25, and 3 s of 2 s gives 1. An
// interval of zero or less counts as finished, which also avoids the division.
float share(float t, float interval) { return interval > 0 ? clamp01(t / interval) : 1.f; }
}  // namespace

// ---------------------------------------------------------------- FadeManager
void FadeManager::awake() { engine::Singleton<FadeManager>::claim(this); }

void FadeManager::on_destroy() {
  // Forget the instance with its object, so that no later look-up meets a stale pointer.
  if (engine::Singleton<FadeManager>::HasInstance() && engine::Singleton<FadeManager>::Instance() == this)
    engine::Singleton<FadeManager>::reset();
  // The cover colour is static and outlives this object, so a cover painted here has to be cleared
  // here.
  if (cover_owned_) engine::ScreenCover::color = engine::Color::clear();
  auto& sm = engine::SceneManager::instance();
  // The handlers capture this, so they must leave the scene manager's events before the object
  // goes. Each key must match the one used at registration.
  sm.scene_loaded.remove({this, "OnSceneLoaded"});
  sm.scene_loaded.remove({this, "OnMiniSceneLoaded"});
  sm.scene_load_failed.remove({this, "OnSceneLoadFailed"});
}

// Paints the cover while a fade runs and clears it once afterwards. cover_owned_ remembers that
// the colour came from here; when it is false and no fade runs, the cover is left untouched, so a
// colour set elsewhere survives.
void FadeManager::apply_cover() {
  if (isFading) {
    engine::ScreenCover::color = {fadeColor.r, fadeColor.g, fadeColor.b, clamp01(fadeAlpha)};
    cover_owned_ = true;
  } else if (cover_owned_) {
    engine::ScreenCover::color = engine::Color::clear();
    cover_owned_ = false;
  }
}

void FadeManager::LoadScene(const std::string& scene, float interval) {
  engine::log::info("game", "LoadSceneLoadScene");
  // Read before the load, while the scene being left is still the active one. Leaving
  // "TitleScene", for example, sets isInterstitial to false; a scene outside the list sets it to
  // true.
  OldScene = engine::SceneManager::instance().active_scene();
  isInterstitial = std::find(NoInterstitialSceneNames.begin(), NoInterstitialSceneNames.end(), OldScene) ==
                   NoInterstitialSceneNames.end();
  start_routine(TransScene(scene, interval), "TransScene");
  call_service("AdBanner", "BannerHide");
}

// The name is taken by value because the coroutine goes on after LoadScene has returned, when a
// reference to the caller's string could dangle.
engine::Routine FadeManager::TransScene(std::string scene, float interval) {
  isFading = true;
  float t = 0;
  // With an interval of 1 s and frames of 0.25 s the cover takes 0, 0.25, 0.5, 0.75 and 1. An
  // interval of 0 still gives one pass, already opaque.
  while (t <= interval) {
    fadeAlpha = share(t, interval);
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  // The last pass can stop short of the end, for instance at 0.99, so full cover is set explicitly
  // before the load begins.
  fadeAlpha = 1;
  apply_cover();
  engine::log::info("game", "TransSceneTransSceneTransScene");
  auto& sm = engine::SceneManager::instance();
  // Both outcomes are hooked up before load_scene is called, so neither can be missed. The routine
  // ends after that call; the handlers carry on with the cover still opaque.
  sm.scene_loaded.once({this, "OnSceneLoaded"}, [this](const std::string& s) { OnSceneLoaded(s); });
  sm.scene_load_failed.once({this, "OnSceneLoadFailed"}, [this](const std::string& s) { OnSceneLoadFailed(s); });
  sm.load_scene(scene);
}

void FadeManager::OnSceneLoadFailed(const std::string& scene) {
  // The old scene is still there: uncover it so that the player can go on (a white screen for
  // good would be the alternative).
  engine::SceneManager::instance().scene_loaded.remove({this, "OnSceneLoaded"});
  engine::log::error("scene", "FadeManager: the scene {} could not be loaded; staying in {}", scene,
                     engine::SceneManager::instance().active_scene());
  StartFadeIn();
}

// Runs under the opaque cover. Every way out of here must either start the fade-in or leave that
// to OnInterstitialResult, or the player would stay behind the cover.
void FadeManager::OnSceneLoaded(const std::string&) {
  engine::SceneManager::instance().scene_loaded.remove({this, "OnSceneLoaded"});
  engine::SceneManager::instance().scene_load_failed.remove({this, "OnSceneLoadFailed"});
  engine::log::info("game", "OnSceneLoadedOnSceneLoaded");
  NowScene = engine::SceneManager::instance().active_scene();
  StageManager* sm = StageManager::Find();
  // Without a stage manager the number is 0, which rules out an ad just as stage 8 does. Stage 3
  // entered from a scene outside NoInterstitialSceneNames goes on to ask for one.
  const int n = sm ? sm->stageno : 0;
  engine::log::info("game", "stagenum ==== {}", n);
  if (n != 8 && n > 0 && isInterstitial) {
    engine::Component* ads = find_script("VideoAds");
    auto ready = ads ? engine::call(ads, "isAvailable_Interstitial") : engine::CallResult{};
    // The answer comes back as a variant from a call by name. A missing script, a failed call or a
    // value that is not a bool all count as no ad ready.
    const bool available = ready && std::holds_alternative<bool>(ready.value) && std::get<bool>(ready.value);
    if (available) {
      // The flag and the listener are set before the ad is shown, so a result that arrives during
      // InterstitialShow itself is still accepted.
      awaiting_interstitial_ = true;
      engine::call(ads, "AddInterstitialListener", {static_cast<engine::Component*>(this), std::string("OnInterstitialResult")});
      engine::call(ads, "InterstitialShow");
      return;
    }
    engine::log::info("game", "インタースティシャル動画在庫なし");
    StartFadeIn();
    return;
  }
  if (n == 8) engine::log::info("game", "エンディング前なのでインステ流さない");
  else engine::log::info("game", "インステ動画再生しません。");
  StartFadeIn();
}

void FadeManager::OnInterstitialResult(const std::string& result) {
  // Accepts one result per ad shown: the flag is cleared at once, so a repeated or unexpected call
  // cannot start a second fade-in.
  if (!awaiting_interstitial_) return;
  awaiting_interstitial_ = false;
  engine::log::info("game", "INTERSTITIAL_RESULT === {}", result);
  if (result == "FAILED") {
    engine::log::info("game", "Interstitial動画再生できません。");
    isInterstitial = false;
    StartFadeIn();
  } else if (result == "CLOSE") {
    engine::log::info("game", "Interstitial動画再生 Close。");
    isInterstitial = false;
    StartFadeIn();
    call_service("Utilitie", "FireLog", {std::string("InterstitiailCall")});  // made on first use
  }
  // Any other result leaves the screen covered until the next load.
}

void FadeManager::StartFadeIn() { start_routine(FadeInRoutine(), "FadeIn"); }

// Expects isFading to be true already, as TransScene leaves it; otherwise apply_cover would paint
// nothing. The length is fixed at one second, whatever interval the fade-out had: at 0.25 s the
// alpha is 0.75.
engine::Routine FadeManager::FadeInRoutine() {
  float t = 0;
  while (t <= 1.f) {
    fadeAlpha = clamp01(1.f - t);
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  fadeAlpha = 0;
  // isFading has to drop before the last apply_cover, since that is what makes it clear the cover
  // and give up ownership.
  isFading = false;
  apply_cover();
}

void FadeManager::MiniLoadScene(const std::string& scene, float interval) {
  start_routine(MiniTransScene(scene, interval), "MiniTransScene");
}

// Keeps both fades in one coroutine and does not register OnSceneLoaded, so this path asks for no
// ad. The interval applies to each half: 0.5 gives about half a second out and half a second in.
engine::Routine FadeManager::MiniTransScene(std::string scene, float interval) {
  fadeColor = engine::Color::white();
  isFading = true;
  float t = 0;
  while (t <= interval) {
    fadeAlpha = share(t, interval);
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  fadeAlpha = 1;
  apply_cover();
  if (!mini_entry_registered_) {
    // Stays registered: every later scene load slides the interface in.
    mini_entry_registered_ = true;
    engine::SceneManager::instance().scene_loaded.add({this, "OnMiniSceneLoaded"},
                                                       [this](const std::string& s) { OnMiniSceneLoaded(s); });
  }
  engine::SceneManager::instance().load_scene(scene);
  co_await engine::next_frame();  // the load happens at the end of this frame
  t = 0;
  while (t <= interval) {
    fadeAlpha = 1.f - share(t, interval);
    apply_cover();
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  fadeAlpha = 0;
  isFading = false;
  apply_cover();
  fadeColor = engine::Color::black();
}

// Slides "Screen" up from y -1000 to 0 in one second after a load. Both objects must exist in the
// loaded scene; otherwise only the log line is written.
void FadeManager::OnMiniSceneLoaded(const std::string& scene) {
  engine::Object* screen = engine::SceneManager::instance().find_any("Screen");
  engine::Object* ui = engine::SceneManager::instance().find_any("UI");
  if (screen && ui) {
    screen->set_parent(ui, false);
    // Set after the change of parent, so that the slide starts from -1000 whatever position
    // set_parent leaves behind.
    screen->rect().pos = {0, -1000};
    engine::Tweens::instance().play(screen, engine::Tween::to([screen] { return screen->rect().pos; },
                                                              [screen](engine::Vec2 p) { screen->rect().pos = p; },
                                                              engine::Vec2{0, 0}, 1.f));
  }
  engine::log::info("game", "OnSceneLoaded: {}, Single", scene);
}

// Both starters return at once; the end is reported through CompleteFadeOutHandler.
void FadeManager::FadeOutImage(engine::Image* image, float interval) { start_routine(TransFadeOut(image, interval)); }
void FadeManager::FadeOutGroup(engine::CanvasGroup* group, float interval) { start_routine(TransFadeOut(group, interval)); }

// Marks the manager as fading for the duration but leaves fadeAlpha alone, so from rest, at 0, the
// cover stays transparent while the image fades.
engine::Routine FadeManager::TransFadeOut(engine::Image* image, float interval) {
  isFading = true;
  apply_cover();
  float t = 0;
  while (t <= interval) {
    // The image may be destroyed between frames, so it is checked on each pass. The timing runs on
    // without it, and listeners still get their completion event.
    if (engine::alive(image)) image->color.a = 1.f - share(t, interval);
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  if (engine::alive(image)) image->color.a = 0;
  isFading = false;
  apply_cover();
  // Fired last, so that a listener sees isFading already false and can start a new fade without
  // this routine overwriting its state.
  CompleteFadeOutHandler.invoke();
}

// The same steps as the image overload, applied to the group's alpha; a change to the timing or
// the order belongs in both.
engine::Routine FadeManager::TransFadeOut(engine::CanvasGroup* group, float interval) {
  isFading = true;
  apply_cover();
  float t = 0;
  while (t <= interval) {
    if (engine::alive(group)) group->alpha = 1.f - share(t, interval);
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  if (engine::alive(group)) group->alpha = 0;
  isFading = false;
  apply_cover();
  CompleteFadeOutHandler.invoke();
}

// Callers reach these members by string. "OnInterstitialResult" must stay equal to the name that
// OnSceneLoaded hands to the ad script.
void FadeManager::bind(engine::Binder<FadeManager>& b) {
  b.field<&FadeManager::DebugMode>("DebugMode")
      .field<&FadeManager::fadeColor>("fadeColor")
      .method<&FadeManager::LoadScene>("LoadScene")
      .method<&FadeManager::MiniLoadScene>("MiniLoadScene")
      .method<&FadeManager::FadeOutImage>("FadeOutImage")
      .method<&FadeManager::FadeOutGroup>("FadeOutGroup")
      .method<&FadeManager::OnInterstitialResult>("OnInterstitialResult")
      .property<&FadeManager::isFading>("isFading")
      .property<&FadeManager::fadeAlpha>("fadeAlpha")
      .property<&FadeManager::OldScene>("OldScene")
      .property<&FadeManager::NowScene>("NowScene")
      .property<&FadeManager::isInterstitial>("isInterstitial");
}

// ---------------------------------------------------------------- Fade
engine::Image* Fade::image() const { return object() ? object()->get_component<engine::Image>() : nullptr; }

// Without an Image component it returns at once and OnComplete is not called.
void Fade::In(float During, std::function<void()> OnComplete) {
  engine::Image* img = image();
  if (!img) return;
  obj().set_active(true);
  img->color.a = 0;
  auto& tw = engine::Tweens::instance();
  // Stops tweens still running on this object, so that an unfinished fade does not fight the new
  // one over the same alpha.
  tw.kill_owner(object());
  tw.play(object(), engine::Tween::to([img] { return img->color.a; }, [img](float a) { if (engine::alive(img)) img->color.a = a; }, 1.f, During)
                    .ease(engine::Ease::Linear)
                    .on_complete([OnComplete] {
                      if (OnComplete) OnComplete();
                    }));
}

// Starts from full opacity but does not activate the panel, so it is meant for one already
// showing. Without an Image nothing happens and OnComplete is not called.
void Fade::Out(float During, std::function<void()> OnComplete) {
  engine::Image* img = image();
  if (!img) return;
  img->color.a = 1;
  auto& tw = engine::Tweens::instance();
  tw.kill_owner(object());
  tw.play(object(), engine::Tween::to([img] { return img->color.a; }, [img](float a) { if (engine::alive(img)) img->color.a = a; }, 0.f, During)
                    .ease(engine::Ease::Linear)
                    .on_complete([this, OnComplete] {
                      // Hidden before the callback runs, so a callback that calls In again leaves
                      // the panel visible. The callback still runs if this component is gone.
                      if (engine::alive(this)) obj().set_active(false);
                      if (OnComplete) OnComplete();
                    }));
}

void Fade::Chain(std::function<void()> OnInComplete, std::function<void()> OnOutComplete) {
  // OnInComplete runs under the opaque panel, which makes it the moment to swap what lies behind.
  // At normal game speed the whole chain takes 0.6 + 1 + 0.6 = 2.2 s.
  In(0.6f, [this, OnInComplete, OnOutComplete] {
    if (OnInComplete) OnInComplete();
    // The panel stays opaque for a second of real time, whatever the game's time scale.
    engine::Tweens::instance().delayed_call(
        object(), 1.f,
        [this, OnOutComplete] {
          if (engine::alive(this)) Out(0.6f, OnOutComplete);
        },
        engine::TimeMode::Real);
  });
}

void Fade::bind(engine::Binder<Fade>& b) {
  // The wrappers are bound because a call by name passes no callbacks.
  b.method<&Fade::InByName>("In").method<&Fade::OutByName>("Out").method<&Fade::ChainByName>("Chain");
}

// ---------------------------------------------------------------- myFade
void myFade::start() {
  end_ = false;
  // The image's own colour becomes the starting point; without an Image the fields keep their
  // values.
  if (auto* img = obj().get_component<engine::Image>()) {
    red = img->color.r;
    green = img->color.g;
    blue = img->color.b;
    alfa = img->color.a;
  }
}

void myFade::update() {
  time_ += engine::Time::delta_time();
  if (!timed_out_ && time_ >= timeout) {
    timed_out_ = true;
    time_ = 0;
    engine::log::info("game", "タイムアウト");
  }
  if (end_) return;
  // Written before the step, so each frame shows the alpha reached in the previous one. Until the
  // fade ends, this overwrites colour changes made to the image elsewhere.
  if (auto* img = obj().get_component<engine::Image>()) img->color = {red, green, blue, alfa};
  if (isFadeOut) {
    // The step is per frame, not per second: from 1 at a speed of 0.01, a fade takes about 100
    // frames. If both directions are set, fading out wins.
    alfa -= speed;
    if (alfa <= 0) {
      // Unless fades are chained, alfa returns to the opposite end; the image does not show it,
      // because end_ stops further writes.
      if (!fadechain) alfa = 1;
      // Set before the callback, so that a callback calling InitFade can rearm the script.
      // Destruction comes after the callback, which may still need the object.
      end_ = true;
      if (onCompleteFadeOut) onCompleteFadeOut();
      if (isFinishDestroy) obj().destroy();
    }
  } else if (isFadeIn) {
    alfa += speed;
    if (alfa >= 1) {
      if (!fadechain) alfa = 0;
      end_ = true;
      if (onCompleteFadeIn) onCompleteFadeIn();
    }
  }
}

// Rearms the script as transparent and idle. Since it clears both directions and fadechain,
// callers set those afterwards; speed, the callbacks and isFinishDestroy are kept.
void myFade::InitFade() {
  if (auto* img = obj().get_component<engine::Image>()) img->color.a = 0;
  alfa = 0;
  isFadeOut = isFadeIn = false;
  end_ = false;
  fadechain = false;
}

void myFade::bind(engine::Binder<myFade>& b) {
  b.field<&myFade::isFadeOut>("isFadeOut")
      .field<&myFade::isFadeIn>("isFadeIn")
      .field<&myFade::isFinishDestroy>("isFinishDestroy")
      .field<&myFade::fadechain>("fadechain")
      .field<&myFade::speed>("speed")
      .field<&myFade::timeout>("timeout")
      .method<&myFade::InitFade>("InitFade");
}

}  // namespace game
