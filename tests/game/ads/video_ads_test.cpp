// Video ads over the simulated network: the retry schedule of failed loads (five at once, then
// a 10-second pause; a success resets only the rewarded count), results handed from the
// network's thread to the main thread, SUCESS exactly once whichever of reward and close comes
// first, early closes and display failures, and the player's mute setting kept across an ad.
#include "engine/core/main_thread.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/prefs.hpp"
#include "game/ads/video_ads.hpp"
#include "game/sound/sound_manager.hpp"
#include "support/engine_fixture.hpp"

#include <thread>

namespace game {
namespace {

using engine::AdFormat;
using engine::AdNetwork;
using R = VideoAds::REWARD_RESULT;
using I = VideoAds::INTERSTITIAL_RESULT;

// Each test starts with new SoundManager and VideoAds singletons and a network that loads without
// delay and plays one-second ads. The usual order is configure, ads() to create the object and
// attach the recorders, settle() to let the first loads finish, then a show call.
class VideoAdsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::Singleton<SoundManager>::reset();
    engine::Singleton<VideoAds>::reset();
    net().reset();
    configure([](AdNetwork::Settings&) {});
    net().initialize(std::string(86, 'k'));
    // Initialization must have finished before a test asks for ads.
    ASSERT_TRUE(net().wait_idle());
  }
  void TearDown() override {
    net().reset();
    EngineFixture::TearDown();
  }
  static AdNetwork& net() { return AdNetwork::instance(); }
  // Every call starts from a fresh Settings, so changes do not add up: after a call with fill = 0,
  // one that sets only failure_rate is back to the default fill.
  template <typename F>
  void configure(F change) {
    AdNetwork::Settings s;
    s.load_delay = 0;
    s.rewarded_seconds = 1;
    s.interstitial_seconds = 1;
    change(s);
    net().configure(s);
  }
  // Runs the network and the main thread until neither has anything left to do.
  void settle() {
    // One pass is not enough, because a result handled on the main thread can start another load,
    // which queues a further result. The limit of 200 turns an endless chain into a failure
    // instead of a hang.
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(net().wait_idle());
      if (engine::MainThreadQueue::instance().pending() == 0) return;
      frames(1);
    }
    FAIL() << "the ads never settle";
  }
  // Listeners are attached once per fixture, guarded by listening_. A test that rebuilds the
  // singletons through SetUp must clear the flag, or the new VideoAds gets no recorders.
  VideoAds* ads() {
    VideoAds* v = VideoAds::Instance();
    if (!listening_) {
      listening_ = true;
      v->onRewardHandler.add({this, "reward"}, [this](VideoAds*, R r) {
        rewards.push_back(r);
        listener_threads.push_back(std::this_thread::get_id());
      });
      v->onInterstitialHandler.add({this, "inter"}, [this](VideoAds*, I r) { inters.push_back(r); });
    }
    return v;
  }
  bool muted() { return SoundManager::Instance()->isPause; }
  // Plays the ad on screen to its end, or closes it at once.
  void play(bool to_the_end) {
    settle();
    ASSERT_TRUE(find("/AdOverlay")) << "no ad on screen";
    // 1.1 seconds is just past the one-second length set in configure, so the ad has run out
    // before the close button is tapped.
    if (to_the_end) advance(1.1f);
    ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
    settle();
  }
  std::vector<R> rewards;
  std::vector<I> inters;
  std::vector<std::thread::id> listener_threads;
  bool listening_ = false;
};

TEST_F(VideoAdsTest, FailedLoadsRetryFiveTimesThenPauseTenSeconds) {
  configure([](AdNetwork::Settings& s) { s.fill = 0; });
  ads();
  settle();
  for (AdFormat f : {AdFormat::Rewarded, AdFormat::Interstitial}) {
    SCOPED_TRACE(engine::ad_format_name(f));
    EXPECT_EQ(net().loads_started(f), 6) << "the first load and five at once";
  }
  EXPECT_TRUE(logged("リワード広告の読み込み　リトライが5回を超えたので読み込み停止します。"));
  EXPECT_TRUE(logged("インタースティシャル広告の読み込み　リトライが5回を超えたので読み込み停止します。"));
  // 9.8 and 0.3 seconds fall on either side of the 10-second pause. The small gap left before it
  // also covers the frames that settle() itself runs.
  advance(9.8f);
  settle();
  EXPECT_EQ(net().loads_started(AdFormat::Rewarded), 6) << "nothing during the pause";
  advance(0.3f);
  settle();
  EXPECT_TRUE(logged("リワード 読み込み停止から10秒経過したので再度リクエストします。"));
  EXPECT_TRUE(logged("インタースティシャル読み込み停止から10秒経過したので再度リクエストします。"));
  // Five more, at once, and the next pause.
  for (AdFormat f : {AdFormat::Rewarded, AdFormat::Interstitial}) EXPECT_EQ(net().loads_started(f), 11);
  EXPECT_TRUE(rewards.empty()) << "a failed load never reaches the player";
  EXPECT_EQ(inters.size(), 11u) << "each failed interstitial load is reported to its listeners";
}

TEST_F(VideoAdsTest, ASuccessfulLoadResetsOnlyTheRewardedCount) {
  configure([](AdNetwork::Settings& s) { s.fill = 0; });
  ads();
  settle();
  configure([](AdNetwork::Settings& s) { s.fill = 1; });
  advance(10.1f);  // after the pause, one load of each that fills
  settle();
  ASSERT_EQ(net().loads_started(AdFormat::Rewarded), 7);
  ASSERT_EQ(net().loads_started(AdFormat::Interstitial), 7);
  // The load after the pause counts as the first of a new round. Its success puts the rewarded
  // count back to 0, while the interstitial count stays at 1.
  EXPECT_EQ(ads()->retrycnt, 0);
  EXPECT_EQ(ads()->interretrycnt, 1);

  // A new run of failures: the rewarded ad gets five reloads again, the interstitial only four
  // before its next pause.
  configure([](AdNetwork::Settings& s) { s.fill = 0; });
  // Starts one new load of each format. Rewarded: that load and five retries, 7 + 6 = 13.
  // Interstitial: its count already stands at 1, so four retries follow, 7 + 5 = 12.
  ads()->VideoAdsInit();
  settle();
  EXPECT_EQ(net().loads_started(AdFormat::Rewarded), 7 + 6);
  EXPECT_EQ(net().loads_started(AdFormat::Interstitial), 7 + 5);
}

TEST_F(VideoAdsTest, TheResultIsHandedToTheMainThreadAndReportedOnce) {
  struct Case {
    const char* what;
    bool reward_after_close;
  } cases[] = {{"reward, then close", false}, {"close, then reward", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is rebuilt inside the loop so that both orders start from the same state. The
    // case's own settings come after SetUp, which would otherwise overwrite them.
    TearDown();
    SetUp();
    configure([&](AdNetwork::Settings& s) { s.reward_after_close = c.reward_after_close; });
    listening_ = false;
    rewards.clear();
    listener_threads.clear();
    ads();
    settle();
    ASSERT_TRUE(ads()->isAvailable_Reward());
    VideoAds::RewardShow();
    settle();
    advance(1.1f);
    ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
    // Only the network is waited for; no frame runs. The result is then queued but undelivered,
    // which is what the next two checks need. Calling settle() here would drain the queue and hide
    // the handover.
    ASSERT_TRUE(net().wait_idle());
    EXPECT_TRUE(rewards.empty()) << "nothing reaches a listener from the network's thread";
    EXPECT_GT(engine::MainThreadQueue::instance().pending(), 0u);
    frames(1);
    EXPECT_EQ(rewards, std::vector<R>{R::SUCESS});
    ASSERT_EQ(listener_threads.size(), 1u);
    EXPECT_EQ(listener_threads[0], std::this_thread::get_id());
    settle();
    // Gives a second report time to show up after the first.
    advance(1.f);
    EXPECT_EQ(rewards, std::vector<R>{R::SUCESS}) << "exactly once";
    EXPECT_EQ(ads()->isRewardStat, VideoAds::REWARD_PLAY_STAT::STOP);
    EXPECT_TRUE(ads()->isAvailable_Reward()) << "a new ad was loaded after the close";
  }
}

TEST_F(VideoAdsTest, ARewardedAdClosedEarlyReportsNothing) {
  ads();
  settle();
  VideoAds::RewardShow();
  play(false);
  // Goes past the ad's full length, so a reward still tied to the ad's running time would appear.
  advance(2.f);
  EXPECT_TRUE(rewards.empty());
  EXPECT_FALSE(muted());
}

TEST_F(VideoAdsTest, DisplayFailures) {
  // Loads still succeed here; it is the display that fails. That is why the load count is taken
  // after settling and must grow by exactly one.
  configure([](AdNetwork::Settings& s) { s.failure_rate = 1; });
  engine::Prefs::instance().set_string("MUTESETTING", "ON");
  ads();
  settle();
  const int loads = net().loads_started(AdFormat::Rewarded);
  VideoAds::RewardShow();
  settle();
  EXPECT_EQ(rewards, std::vector<R>{R::FAILED});
  EXPECT_EQ(net().loads_started(AdFormat::Rewarded), loads + 1) << "a new ad is asked for";
  EXPECT_TRUE(muted()) << "the game stays muted until the next close of an ad";

  // With MUTESETTING at "ON" and the sound muted again, an unmuted game afterwards can only come
  // from the failed interstitial, not from the player's setting.
  SoundManager::Instance()->MuteOn();
  VideoAds::InterstitialShow();
  settle();
  EXPECT_EQ(inters, std::vector<I>{I::FAILED});
  EXPECT_FALSE(muted()) << "a failed interstitial unmutes, whatever the player's setting";
}

TEST_F(VideoAdsTest, AnAdMutesTheGameAndRestoresThePlayersSetting) {
  struct Case {
    AdFormat format;
    const char* mute_setting;
    bool muted_after;
  } cases[] = {
      {AdFormat::Rewarded, "OFF", false},
      {AdFormat::Rewarded, "ON", true},
      {AdFormat::Interstitial, "OFF", false},
      {AdFormat::Interstitial, "ON", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(engine::ad_format_name(c.format)) + " with MUTESETTING " + c.mute_setting);
    TearDown();
    SetUp();
    listening_ = false;
    inters.clear();
    rewards.clear();
    engine::Prefs::instance().set_string("MUTESETTING", c.mute_setting);
    // Brings the sound into the state the setting describes. In these rows the game is muted
    // before, during and after the ad; the "OFF" rows are the ones that show the ad muting and
    // unmuting it.
    if (std::string(c.mute_setting) == "ON") SoundManager::Instance()->MuteOn();
    ads();
    settle();
    if (c.format == AdFormat::Rewarded) VideoAds::RewardShow();
    else VideoAds::InterstitialShow();
    settle();
    EXPECT_TRUE(muted()) << "while the ad plays";
    play(true);
    EXPECT_EQ(muted(), c.muted_after);
    // A full play ends in a different result per format: SUCESS for a rewarded ad, CLOSE for an
    // interstitial, each reported once.
    if (c.format == AdFormat::Rewarded) EXPECT_EQ(rewards, std::vector<R>{R::SUCESS});
    else EXPECT_EQ(inters, std::vector<I>{I::CLOSE});
  }
}

}  // namespace
}  // namespace game
