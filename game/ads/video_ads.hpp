#pragma once
// VideoAds: the single owner of the two full-screen video ad formats, the rewarded video (the
// hint window unlocks hints and answers with it) and the interstitial (after some scene loads,
// and at a stage's start). It keeps one ad of each format loaded through the ad network,
// reloads after every use, retries failed loads on a fixed schedule (five at once, then a
// 10-second pause), mutes the game's sound while an ad plays and restores the player's mute
// setting ("MUTESETTING") after it, and reports each result to its listeners.
//
// Threads: the ad network calls back on its own thread. Those callbacks only update the
// atomic result flags and hand everything else (listeners, sound, new loads, retries) to the
// main thread through engine::post_to_main; the listeners are always called on the main thread.
// A rewarded ad reports SUCESS once, when both its reward and its close have arrived, in either
// order; an ad closed before its reward reports nothing (STOP is never reported).
//
// The scene-surviving single instance (Instance()); when it wakes it installs the full-screen
// placeholder (AdOverlay) as the network's presenter and reads development settings for the
// network from "ad_network.json" in the data folder when that file exists.
#include "engine/core/event.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace game {

class VideoAds : public engine::Component {
 public:
  MZ_SCRIPT(VideoAds, engine::Component);
  enum class REWARD_RESULT { SUCESS = 0, STOP = 1, FAILED = 2 };
  enum class INTERSTITIAL_RESULT { CLOSE = 0, FAILED = 1 };
  enum class REWARD_PLAY_STAT { PLAYING = 0, STOP = 1 };
  enum class REWARD_CLOSE_RESULT { CLOSE = 0, FAILED = 1 };
  static std::string_view name_of(REWARD_RESULT r);
  static std::string_view name_of(INTERSTITIAL_RESULT r);

  struct RewardState {
    std::atomic<bool> reward{false};  // the network granted the reward
    std::atomic<bool> close{false};   // the ad was closed
    std::atomic<bool> failed{false};  // the ad failed to show
    void Clear() {
      reward = false;
      close = false;
      failed = false;
    }
  };
  // What the network's thread writes: shared with the callbacks, so it outlives the script.
  struct Flags {
    RewardState rewardState;
    std::atomic<REWARD_RESULT> isRewardComplete{REWARD_RESULT::FAILED};
    std::atomic<INTERSTITIAL_RESULT> isInterstitialComplete{INTERSTITIAL_RESULT::CLOSE};
    VideoAds* owner = nullptr;  // read and written on the main thread only
  };

  static VideoAds* Instance();

  std::string adUnitId;        // rewarded ad unit
  std::string Inter_adUnitId;  // interstitial ad unit
  REWARD_PLAY_STAT isRewardStat = REWARD_PLAY_STAT::STOP;
  int retrycnt = 0;       // rewarded reloads since the last success or pause
  int interretrycnt = 0;  // interstitial reloads since the last pause
  engine::Event<VideoAds*, REWARD_RESULT> onRewardHandler;
  engine::Event<VideoAds*, INTERSTITIAL_RESULT> onInterstitialHandler;

  RewardState& rewardState() { return flags_->rewardState; }
  REWARD_RESULT isRewardComplete() const { return flags_->isRewardComplete; }
  INTERSTITIAL_RESULT isInterstitialComplete() const { return flags_->isInterstitialComplete; }

  bool isAvailable_Reward();
  static void RewardShow();
  bool isAvailable_Interstitial();
  static void InterstitialShow();
  // Runs both set-ups again.
  void VideoAdsInit();
  // By-name form of a "once" interstitial listener for scripts that reach the ads by name (the
  // scene loader): the next interstitial result calls `method` of `receiver` with the result's
  // name ("CLOSE" / "FAILED"), then the registration is gone.
  void AddInterstitialListener(engine::Component* receiver, const std::string& method);

  void awake() override;
  void on_destroy() override;
  static void bind(engine::Binder<VideoAds>& b);

  // Main-thread steps that the callbacks post (public for the tests of the schedule).
  void RewardRetry();
  void InterstitialRetry();

 private:
  void RewardSetup();
  void InterstitialSetup();
  void LoadReward();
  void LoadInterstitial();
  void dispatchRewardEvent(REWARD_RESULT r);
  void dispatchInterstitialEvent(INTERSTITIAL_RESULT r);
  void RestoreSound();
  engine::Routine RewardRetryPause();
  engine::Routine InterstitialRetryPause();
  // By-name forms of the class-wide operations.
  void RewardShowCall() { RewardShow(); }
  void InterstitialShowCall() { InterstitialShow(); }

  std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
  bool claimed_ = false;
};

}  // namespace game
