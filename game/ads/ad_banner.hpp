#pragma once
// AdBanner: the two view ads of the game, a banner at the bottom centre shown during play and a
// rectangle banner (a medium rectangle, also at the bottom centre) shown while a menu, hint or
// result window covers the play area. Other scripts only switch them on and off (by name:
// "BannerShow", "BannerHide", "RectBannerShow", "RectBannerHide"); while the settings server has
// asked for no ads (APPLY_CHECK) show requests do nothing and hide requests still go through.
// The one scene-surviving instance creates both views through the ad network when it starts.
//
// The views are drawn by the placeholder that install_banner_presenter() gives the network: the
// prefabs "ads/banner" and "ads/rect_banner", scene-surviving roots placed where a phone shows
// the views, clear of the inventory and the move buttons (the reserved strip under the
// inventory; kBannerRect and kRectBannerRect).
//
// AdArea: a small layout script for the space reserved for an ad (its aspect ratio and margins).
//
// Main thread only; the network's callbacks are handed to the main thread.
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/platform/ad_network.hpp"

#include <memory>
#include <string>

namespace game {

// Where the placeholders stand on the 640 x 1136 canvas.
inline constexpr engine::Rect kBannerRect{115, 1072, 410, 62};
inline constexpr engine::Rect kRectBannerRect{200, 932, 240, 200};

class AdBanner : public engine::Component {
 public:
  MZ_SCRIPT(AdBanner, engine::Component);
  enum class BANNER_RESULT { SUCESS = 0, STOP = 1, FAILED = 2 };
  enum class RECT_BANNER_RESULT { SUCESS = 0, STOP = 1, FAILED = 2 };

  static AdBanner* Instance();

  std::string bannerAdUnitId;
  std::string mrec_bannerAdUnitId;
  BANNER_RESULT isBannerComplete = BANNER_RESULT::STOP;
  RECT_BANNER_RESULT isRectBannerComplete = RECT_BANNER_RESULT::STOP;
  engine::Event<AdBanner*, BANNER_RESULT> onBannerHandler;
  engine::Event<AdBanner*, RECT_BANNER_RESULT> onRectBannerHandler;

  void BannerShow();
  void BannerHide();
  void RectBannerShow();
  void RectBannerHide();
  // Runs both creations again.
  void BannerAdsInit();
  // The ad network has been initialised: views that could not load before are created again.
  void SdkInitialized();

  void awake() override;
  void start() override;
  void on_destroy() override;
  static void bind(engine::Binder<AdBanner>& b);

 private:
  struct Shared {
    AdBanner* owner = nullptr;  // main thread only
  };
  void Listen(engine::AdFormat f);
  engine::Routine RetryLoad(engine::AdFormat f);
  void CreateBanner();
  void CreateRectBanner();
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  bool claimed_ = false;
  bool created_ = false;
  // What was last asked for: a show that comes before the views exist (the stage start can come
  // first) is kept, not undone by the creation.
  bool banner_wanted_ = false;
  bool rect_wanted_ = false;
};

class AdArea : public engine::Component {
 public:
  MZ_SCRIPT(AdArea, engine::Component);
  float ratio = 0;  // width / height kept by the area; 0: none
  // Sets the aspect ratio the area keeps (its height follows its width).
  void SetRatio(float r);
  // Left offset `margin`, right offset -`margin`; the vertical offsets stay.
  void SetMargin(float margin);
  void start() override;
  static void bind(engine::Binder<AdArea>& b);

 private:
  void apply_ratio();
};

// Makes the placeholders the ad network's banner presenter.
void install_banner_presenter();

}  // namespace game
