#pragma once
// AdOverlay: the full-screen placeholder that stands where a phone would play a video ad. It
// counts down the ad's seconds (real time: ads play through pauses), then reports the countdown
// to the ad network, which grants a rewarded ad its reward; its close button reports the close
// (a rewarded ad closed before the countdown ends gets no reward; an interstitial can be closed
// once its countdown is over); a tap on the ad's card reports a click.
//
// The placeholder is the prefab "ads/ad_overlay", put up on the main thread by the presenter
// that install_ad_overlay_presenter() gives the network: a scene-surviving root drawn above
// everything, since an interstitial may play across a scene load. Main thread only.
#include "engine/core/registry.hpp"
#include "engine/platform/ad_network.hpp"

namespace engine {
class Text;
}

namespace game {

class AdOverlay : public engine::Component {
 public:
  MZ_SCRIPT(AdOverlay, engine::Component);
  engine::Text* CountdownText = nullptr;
  engine::Text* Caption = nullptr;
  engine::Object* CloseBtn = nullptr;
  engine::Object* Card = nullptr;
  engine::Object* BarFill = nullptr;

  // The presentation this overlay shows (set by the presenter).
  void Setup(const engine::AdPresentation& p);
  void Close();
  void Click();
  int presentation() const { return id_; }
  float remaining() const { return remaining_; }
  bool countdown_over() const { return done_; }

  void start() override;
  void update() override;
  void on_destroy() override;
  static void bind(engine::Binder<AdOverlay>& b);

 private:
  void refresh();
  int id_ = 0;
  engine::AdFormat format_ = engine::AdFormat::Rewarded;
  float total_ = 5.f;
  float remaining_ = 5.f;
  float bar_width_ = -1.f;
  bool done_ = false;
  bool closed_ = false;
};

// Puts up the placeholder for a presentation; null (and the presentation closed at once, so
// the game goes on) when the prefab cannot be made.
engine::Object* present_ad_overlay(const engine::AdPresentation& p);
// Makes present_ad_overlay the ad network's presenter.
void install_ad_overlay_presenter();

}  // namespace game
