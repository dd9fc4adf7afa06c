/*
 * Drives a rewarded and an interstitial ad through the same cycle: set-up installs a listener and
 * loads, a show call mutes the game and plays, and the network's callbacks lead to a reload and a
 * result. The callbacks share one Flags block with the script and pass work on through on_main,
 * which drops it once the script is gone. Failed loads go to the two retry methods, which count
 * attempts and hand over to a pause routine when the count runs out. The set-ups must run before a
 * show, since they fill in the ad unit ids.
 */
#include "game/ads/video_ads.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/prefs.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/data/app_settings.hpp"
#include "game/sound/sound_manager.hpp"

namespace game {

namespace {
constexpr const char* kCh = "ads";
using Flags = VideoAds::Flags;

// Runs `fn` on the main thread with the script, unless the script is gone by then.
template <typename Fn>
void on_main(const std::shared_ptr<Flags>& flags, Fn fn) {
  // The shared pointer keeps Flags alive for callbacks that arrive after the script is destroyed.
  // The owner is read only when the posted function runs, so work queued before on_destroy finds
  // null and is skipped.
  engine::post_to_main([flags, fn = std::move(fn)]() mutable {
    if (VideoAds* self = flags->owner; engine::alive(self)) fn(*self);
  });
}
}  // namespace

std::string_view VideoAds::name_of(REWARD_RESULT r) {
  switch (r) {
    case REWARD_RESULT::SUCESS: return "SUCESS";
    case REWARD_RESULT::STOP: return "STOP";
    case REWARD_RESULT::FAILED: return "FAILED";
  }
  return "?";
}

// These names are also what a method registered through AddInterstitialListener receives as its
// argument, so changing them changes what those scripts see.
std::string_view VideoAds::name_of(INTERSTITIAL_RESULT r) { return r == INTERSTITIAL_RESULT::CLOSE ? "CLOSE" : "FAILED"; }

VideoAds* VideoAds::Instance() { return engine::Singleton<VideoAds>::Instance(); }

void VideoAds::awake() {
  // A second instance fails the claim and stops here with claimed_ false and no owner, so it
  // neither sets up ads nor undoes anything in on_destroy.
  if (!engine::Singleton<VideoAds>::claim(this)) return;
  claimed_ = true;
  // Set before the set-ups start loading, because on_main discards whatever runs while the owner
  // is null.
  flags_->owner = this;
  install_ad_overlay_presenter();
  // Development runs and walkthroughs drive the simulated network from the data folder.
  if (const auto& folder = engine::Prefs::instance().folder(); !folder.empty())
    engine::AdNetwork::instance().load_settings_file(folder / "ad_network.json");
  engine::log::info(kCh, "動画初期化");
  RewardSetup();
  InterstitialSetup();
}

void VideoAds::on_destroy() {
  // An instance that never held the claim must not clear the listeners that belong to the live
  // one.
  if (!claimed_) return;
  flags_->owner = nullptr;
  auto& net = engine::AdNetwork::instance();
  net.set_listener(engine::AdFormat::Rewarded, {});
  net.set_listener(engine::AdFormat::Interstitial, {});
  if (engine::Singleton<VideoAds>::HasInstance() && engine::Singleton<VideoAds>::Instance() == this)
    engine::Singleton<VideoAds>::reset();
}

// Reads both ad unit ids from the current settings again, installs new listeners and requests a
// load of each format. The retry counts keep their values.
void VideoAds::VideoAdsInit() {
  RewardSetup();
  InterstitialSetup();
}

// ---------------------------------------------------------------- rewarded
void VideoAds::RewardSetup() {
  adUnitId = AppSettings::current().reward_unit_id();
  std::shared_ptr<Flags> f = flags_;
  engine::AdListener l;
  // Everything below runs on the network's thread.
  l.loaded = [f](const std::string&) {
    engine::log::info(kCh, "VideoAds OnRewardedAdLoadedEvent 報われた広告を表示する準備ができました。");
    // retrycnt is a plain int used by the main thread, so even this reset is posted instead of
    // being done in the callback.
    on_main(f, [](VideoAds& v) { v.retrycnt = 0; });
  };
  l.load_failed = [f](const std::string&, int code) {
    engine::log::info(kCh, "VideoAds OnRewardedAdFailedEvent");
    engine::log::info(kCh, "VideoAds 広告の読み込みに失敗 === {}", code);
    on_main(f, [](VideoAds& v) { v.RewardRetry(); });
  };
  l.display_failed = [f](const std::string&, int code) {
    engine::log::info(kCh, "VideoAds OnRewardedAdFailedToDisplayEvent");
    engine::log::info(kCh, "VideoAds 広告が表示されませんでした === {}", code);
    f->isRewardComplete = REWARD_RESULT::FAILED;
    // The listeners hear of it at once, but on the main thread, with the reload.
    on_main(f, [](VideoAds& v) {
      v.LoadReward();
      v.dispatchRewardEvent(REWARD_RESULT::FAILED);
    });
    // While this is set, neither a close nor a reward can report SUCESS; it holds until RewardShow
    // clears the state for the next ad.
    f->rewardState.failed = true;
  };
  l.displayed = [](const std::string&) { engine::log::info(kCh, "VideoAds OnRewardedAdDisplayedEvent"); };
  l.clicked = [](const std::string&) { engine::log::info(kCh, "VideoAds OnRewardedAdClickedEvent"); };
  l.hidden = [f](const std::string&, bool) {
    engine::log::info(kCh, "VideoAds OnRewardedAdDismissedEvent");
    engine::log::info(kCh, "VideoAds リワードビューが閉じた");
    on_main(f, [](VideoAds& v) {
      v.RestoreSound();
      v.LoadReward();
      v.isRewardStat = REWARD_PLAY_STAT::STOP;
    });
    f->rewardState.close = true;
    // Close and reward each set their own flag and then test the other, so whichever comes second
    // reports. Reward first: reward is true, close is false, nothing is sent; the close then finds
    // both and sends SUCESS. A close without a reward stops at this test.
    if (!f->rewardState.failed && f->rewardState.reward) {
      f->isRewardComplete = REWARD_RESULT::SUCESS;
      on_main(f, [](VideoAds& v) { v.dispatchRewardEvent(REWARD_RESULT::SUCESS); });
      // With both flags cleared, a repeated close or reward callback finds its partner missing and
      // does not report a second time.
      f->rewardState.Clear();
    }
  };
  l.reward_received = [f](const std::string&) {
    engine::log::info(kCh, "VideoAds OnRewardedAdReceivedRewardEvent");
    engine::log::info(kCh, "VideoAds 広告視聴完了しました。");
    f->rewardState.reward = true;
    if (!f->rewardState.failed && f->rewardState.close) {
      f->isRewardComplete = REWARD_RESULT::SUCESS;
      on_main(f, [](VideoAds& v) { v.dispatchRewardEvent(REWARD_RESULT::SUCESS); });
      f->rewardState.Clear();
    }
  };
  engine::AdNetwork::instance().set_listener(engine::AdFormat::Rewarded, std::move(l));
  LoadReward();
}

void VideoAds::LoadReward() { engine::AdNetwork::instance().load(engine::AdFormat::Rewarded, adUnitId); }

bool VideoAds::isAvailable_Reward() {
  const bool ready = engine::AdNetwork::instance().is_ready(engine::AdFormat::Rewarded, adUnitId);
  if (ready) engine::log::info(kCh, "VideoAds リワード広告を再生できます");
  return ready;
}

void VideoAds::RewardShow() {
  VideoAds* v = Instance();
  // Flags left by the previous ad must not count for this one. If that ad was closed without a
  // reward, close is still true, and the new ad's reward would report SUCESS while it is still
  // open.
  v->flags_->rewardState.Clear();
  engine::AdNetwork::instance().show(engine::AdFormat::Rewarded, v->adUnitId);
  SoundManager::Instance()->MuteOn();
  v->isRewardStat = REWARD_PLAY_STAT::PLAYING;
}

void VideoAds::dispatchRewardEvent(REWARD_RESULT r) {
  engine::log::info(kCh, "dispatchRewardEvent 呼ばれた");
  onRewardHandler.invoke(this, r);
}

void VideoAds::RewardRetry() {
  engine::log::info(kCh, "リワード広告の読み込みに失敗しているのでリトライ === 回数{}回目", retrycnt);
  // Counts 0 to 4 each request a load at once, which makes five. If the fifth of these fails too,
  // the count is 5 and the pause starts instead. A successful load in between sets the count back
  // to 0.
  if (retrycnt > 4) {
    engine::log::info(kCh, "リワード広告の読み込み　リトライが5回を超えたので読み込み停止します。");
    // One pause at a time: a failure of an overlapping reload waits for the same pause.
    if (!routine_running("RewardRetryPause")) start_routine(RewardRetryPause(), "RewardRetryPause");
    return;
  }
  on_main(flags_, [](VideoAds& v) { v.LoadReward(); });
  ++retrycnt;
}

engine::Routine VideoAds::RewardRetryPause() {
  co_await engine::wait_seconds(10.f);
  engine::log::info(kCh, "リワード 読み込み停止から10秒経過したので再度リクエストします。");
  // Must come before the call: with the count still at 5, RewardRetry would take its pause branch
  // again instead of loading. The load it now requests is the first of the next five.
  retrycnt = 0;
  RewardRetry();
}

// ---------------------------------------------------------------- interstitial
void VideoAds::InterstitialSetup() {
  Inter_adUnitId = AppSettings::current().interstitial_unit_id();
  std::shared_ptr<Flags> f = flags_;
  engine::AdListener l;
  l.loaded = [](const std::string&) { engine::log::info(kCh, "VideoAds OnInterstitialLoadedEvent"); };
  // Unlike the rewarded format, a failed load is reported to the listeners as well, so they can
  // receive FAILED without any ad having been shown. The retry goes on independently of that
  // report.
  l.load_failed = [f](const std::string&, int) {
    engine::log::info(kCh, "VideoAds OnInterstitialFailedEvent");
    engine::log::info(kCh, "広告の読み込みに失敗すると呼び出されます");
    f->isInterstitialComplete = INTERSTITIAL_RESULT::FAILED;
    on_main(f, [](VideoAds& v) { v.InterstitialRetry(); });
    on_main(f, [](VideoAds& v) { v.dispatchInterstitialEvent(INTERSTITIAL_RESULT::FAILED); });
  };
  l.display_failed = [f](const std::string&, int code) {
    on_main(f, [](VideoAds& v) { v.LoadInterstitial(); });
    engine::log::info(kCh, "VideoAds インタースティシャル広告表示失敗");
    engine::log::info(kCh, "{}", code);
    f->isInterstitialComplete = INTERSTITIAL_RESULT::FAILED;
    // Whatever the player's mute setting: the interstitial asked for the mute, and it is over.
    on_main(f, [](VideoAds&) { SoundManager::Instance()->MuteOff(); });
    on_main(f, [](VideoAds& v) { v.dispatchInterstitialEvent(INTERSTITIAL_RESULT::FAILED); });
  };
  l.hidden = [f](const std::string&, bool) {
    engine::log::info(kCh, "VideoAds OnInterstitialDismissedEvent");
    engine::log::info(kCh, "VideoAds インタースティシャル広告閉じる");
    // Goes back to the player's own setting instead of simply unmuting, so a game that was muted
    // in the menu stays muted after the ad.
    on_main(f, [](VideoAds& v) { v.RestoreSound(); });
    f->isInterstitialComplete = INTERSTITIAL_RESULT::CLOSE;
    on_main(f, [](VideoAds& v) { v.LoadInterstitial(); });
    on_main(f, [](VideoAds& v) { v.dispatchInterstitialEvent(INTERSTITIAL_RESULT::CLOSE); });
  };
  engine::AdNetwork::instance().set_listener(engine::AdFormat::Interstitial, std::move(l));
  LoadInterstitial();
}

void VideoAds::LoadInterstitial() { engine::AdNetwork::instance().load(engine::AdFormat::Interstitial, Inter_adUnitId); }

bool VideoAds::isAvailable_Interstitial() {
  const bool ready = engine::AdNetwork::instance().is_ready(engine::AdFormat::Interstitial, Inter_adUnitId);
  if (ready) engine::log::info(kCh, "VideoAds インタースティシャル広告を再生できます");
  return ready;
}

void VideoAds::InterstitialShow() {
  VideoAds* v = Instance();
  engine::log::info(kCh, "インタースティシャル動画再生します");
  // Muted here, on the main thread, before the network is asked: a mute posted for later could
  // land after a display failure's unmute and leave the game silent for good.
  SoundManager::Instance()->MuteOn();
  engine::AdNetwork::instance().show(engine::AdFormat::Interstitial, v->Inter_adUnitId);
}

void VideoAds::dispatchInterstitialEvent(INTERSTITIAL_RESULT r) { onInterstitialHandler.invoke(this, r); }

void VideoAds::AddInterstitialListener(engine::Component* receiver, const std::string& method) {
  // A dead receiver or an empty method name is ignored without a message, and no listener is
  // registered.
  if (!engine::alive(receiver) || method.empty()) return;
  const engine::HandlerKey key{receiver, "AddInterstitialListener"};  // a tag that outlives the call
  // The serial identifies this very component. The result may come much later, when another object
  // could occupy the same address; comparing serials keeps the call from reaching it.
  const uint64_t serial = receiver->serial();
  onInterstitialHandler.once(key, [this, key, receiver, serial, method](VideoAds*, INTERSTITIAL_RESULT r) {
    // Removed before the method is called, so that a registration the method makes for the next
    // result, which uses the same key, is not deleted afterwards.
    onInterstitialHandler.remove(key);
    if (engine::alive(receiver) && receiver->serial() == serial)
      engine::call(receiver, method, {std::string(name_of(r))});
  });
}

void VideoAds::InterstitialRetry() {
  engine::log::info(kCh, "インタースティシャル広告の読み込みに失敗しているのでリトライ === 回数{}回目", interretrycnt);
  // The same five loads and pause as for the rewarded ad, except that a successful load does not
  // reset interretrycnt: failures add up across ads until the pause sets it to 0.
  if (interretrycnt > 4) {
    engine::log::info(kCh, "インタースティシャル広告の読み込み　リトライが5回を超えたので読み込み停止します。");
    if (!routine_running("InterstitialRetryPause")) start_routine(InterstitialRetryPause(), "InterstitialRetryPause");
    return;
  }
  on_main(flags_, [](VideoAds& v) { v.LoadInterstitial(); });
  ++interretrycnt;
}

engine::Routine VideoAds::InterstitialRetryPause() {
  co_await engine::wait_seconds(10.f);
  engine::log::info(kCh, "インタースティシャル読み込み停止から10秒経過したので再度リクエストします。");
  // Reset first for the same reason as in RewardRetryPause: InterstitialRetry loads only while the
  // count is 4 or less.
  interretrycnt = 0;
  InterstitialRetry();
}

// ---------------------------------------------------------------- sound
void VideoAds::RestoreSound() {
  // The mute switch of the menu is the player's; an ad only borrows the sound.
  if (engine::Prefs::instance().get_string("MUTESETTING", "OFF") == "OFF") SoundManager::Instance()->MuteOff();
  else SoundManager::Instance()->MuteOn();
}

void VideoAds::bind(engine::Binder<VideoAds>& b) {
  // Scripts reach these operations by the quoted names, so the strings must stay as they are when
  // a method is renamed. The static show calls are bound through their member wrappers but keep
  // the plain names.
  b.method<&VideoAds::isAvailable_Reward>("isAvailable_Reward")
      .method<&VideoAds::RewardShowCall>("RewardShow")
      .method<&VideoAds::isAvailable_Interstitial>("isAvailable_Interstitial")
      .method<&VideoAds::InterstitialShowCall>("InterstitialShow")
      .method<&VideoAds::VideoAdsInit>("VideoAdsInit")
      .method<&VideoAds::AddInterstitialListener>("AddInterstitialListener")
      .property<&VideoAds::retrycnt>("retrycnt")
      .property<&VideoAds::interretrycnt>("interretrycnt");
}

}  // namespace game
