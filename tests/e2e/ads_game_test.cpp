// The ads in the real stage scene: the banner's and the rectangle banner's placeholders stay clear
// of the inventory, the move buttons and the buttons of the windows they show beside; show
// requests do nothing while the settings server asks for no ads; the analytics events of a stage
// clear, a watched rewarded ad and a closed interstitial reach the local sink; an interstitial
// follows the scene change out of a stage.
#include "support/stage_scene.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "game/ads/ad_banner.hpp"
#include "game/ads/analytics.hpp"
#include "game/data/app_settings.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/story/serif_controller.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace stage_testing {
namespace {

namespace fs = std::filesystem;
using engine::AdFormat;
using engine::AdNetwork;

class AdsInGame : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    AdNetwork::instance().reset();
    game::AppSettings::current().ANALYTICS_SINK = "jsonl";
    game::AppSettings::current().APPLY_CHECK = false;
    // Ads load at once and play for a second.
    std::ofstream(data_dir / "ad_network.json")
        << R"({"load_delay": 0, "banner_load_delay": 0, "rewarded_seconds": 1, "interstitial_seconds": 1})";
    start_stage(1);
    if (HasFatalFailure()) return;
    read_through_conversation();
    settle_ads();
  }
  void TearDown() override {
    AdNetwork::instance().reset();
    game::AppSettings::current() = game::AppSettings::load(game::AppSettings::shipped_file(), {});
    engine::release_offscreen();
    StageScene::TearDown();
  }
  game::SerifController* serif() const {
    return find("/Controller/SerifController")->get_component<game::SerifController>();
  }
  void read_through_conversation() {
    for (int i = 0; i < 60 && serif()->SerifArea->active_in_hierarchy(); ++i) {
      advance(0.6f);
      if (serif()->SerifArea->active_in_hierarchy()) tap(serif()->tapArea->path());
    }
    ASSERT_FALSE(serif()->SerifArea->active_in_hierarchy());
  }
  // Lets the network's thread and the main thread finish what they have.
  void settle_ads() {
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(AdNetwork::instance().wait_idle());
      if (engine::MainThreadQueue::instance().pending() == 0 && i > 2) return;
      frames(1);
    }
  }
  bool view_shown(const char* path) {
    engine::Object* o = find(path);
    return o && o->active_in_hierarchy();
  }
  std::vector<std::string> sink_events() {
    std::vector<std::string> out;
    std::ifstream in(game::analytics::sink_file());
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.contains("event") && j.contains("time")) out.push_back(j["event"].get<std::string>());
    }
    return out;
  }
  bool has_event(const std::string& e) {
    auto ev = sink_events();
    return std::find(ev.begin(), ev.end(), e) != ev.end();
  }
  void shot(const std::string& name) {
    const char* dir = std::getenv("MZ_SHOT_DIR");
    if (!dir || !*dir) return;
    fs::create_directories(dir);
    engine::capture_screenshot(fs::path(dir) / (name + ".png"));
  }
  // Every object under `root` (itself included) that is shown and takes taps.
  void overlaps(const engine::Rect& view, const std::string& root, std::vector<std::string>& hits) {
    engine::Object* o = find(root);
    ASSERT_TRUE(o) << root;
    std::function<void(engine::Object*)> walk = [&](engine::Object* x) {
      if (!x->active_in_hierarchy()) return;
      if (x->get_component<engine::Button>()) {
        const engine::Rect r = x->world_rect();
        if (r.intersect(view).w > 0 && r.intersect(view).h > 0) hits.push_back(x->path());
      }
      for (auto& c : x->children()) walk(c.get());
    };
    walk(o);
  }
};

TEST_F(AdsInGame, BannersStayClearOfTheInventoryTheMoveButtonsAndTheWindowsButtons) {
  ASSERT_TRUE(view_shown("/AdBannerView")) << "the banner shows during play\n" << logs();
  const engine::Rect banner = find("/AdBannerView")->world_rect();
  EXPECT_EQ(banner, game::kBannerRect);
  // The inventory's ten boxes and the move buttons, whether they show now or not.
  std::vector<std::string> covered;
  for (int i = 0; i < 10; ++i) {
    const std::string p = "/Canvas/UI/Itembox/box" + std::to_string(i);
    const engine::Rect r = find(p)->world_rect();
    if (r.intersect(banner).w > 0 && r.intersect(banner).h > 0) covered.push_back(p);
  }
  for (const char* b : {"/Canvas/UI/MoveArea/LeftBtn", "/Canvas/UI/MoveArea/RightBtn", "/Canvas/UI/MoveArea/BottomBtn",
                        "/Canvas/UI/UIHeader/Holder/Foot/Menu", "/Canvas/UI/UIHeader/Holder/Foot/Hint"}) {
    const engine::Rect r = find(b)->world_rect();
    if (r.intersect(banner).w > 0 && r.intersect(banner).h > 0) covered.push_back(b);
  }
  EXPECT_TRUE(covered.empty()) << "the banner covers " << ::testing::PrintToString(covered);
  overlaps(banner, "/Canvas/UI", covered);
  EXPECT_TRUE(covered.empty()) << "the banner covers " << ::testing::PrintToString(covered);
  shot("ads_banner_stage1");

  // The hint window: the rectangle banner instead, clear of the window's buttons.
  ASSERT_TRUE(tap("/Canvas/UI/UIHeader/Holder/Foot/Hint"));
  settle_ads();
  EXPECT_FALSE(view_shown("/AdBannerView"));
  ASSERT_TRUE(view_shown("/AdRectBannerView"));
  const engine::Rect rect = find("/AdRectBannerView")->world_rect();
  overlaps(rect, "/Canvas/HintWindow", covered);
  EXPECT_TRUE(covered.empty()) << "the rectangle banner covers " << ::testing::PrintToString(covered);
  shot("ads_rect_banner_hint");
  ASSERT_TRUE(tap("/Canvas/HintWindow/Card/CloseBtn"));
  settle_ads();
  EXPECT_TRUE(view_shown("/AdBannerView"));
  EXPECT_FALSE(view_shown("/AdRectBannerView"));

  // The result window's buttons (shown as the player meets them) stay clear of it too.
  for (const char* p : {"/Canvas/ResultWindow/ResultFooter", "/Canvas/ResultWindow/Header/NextBtn"}) {
    engine::Object* o = find(p);
    ASSERT_TRUE(o) << p;
    std::function<void(engine::Object*)> walk = [&](engine::Object* x) {
      if (x->get_component<engine::Button>()) {
        const engine::Rect r = x->world_rect();
        if (r.intersect(rect).w > 0 && r.intersect(rect).h > 0) covered.push_back(x->path());
      }
      for (auto& c : x->children()) walk(c.get());
    };
    walk(o);
  }
  EXPECT_TRUE(covered.empty()) << "the rectangle banner covers " << ::testing::PrintToString(covered);
}

TEST_F(AdsInGame, OpeningAndClosingTheMenuLeavesTheBannerShownAndTheRectangleHidden) {
  ASSERT_TRUE(view_shown("/AdBannerView"));
  gc()->MenuWindowShow();
  settle_ads();
  EXPECT_FALSE(view_shown("/AdBannerView"));
  EXPECT_TRUE(view_shown("/AdRectBannerView"));
  gc()->MenuWindowClose();
  settle_ads();
  EXPECT_TRUE(view_shown("/AdBannerView"));
  EXPECT_FALSE(view_shown("/AdRectBannerView"));
}

TEST_F(AdsInGame, TheStartUpInterstitialPlaysTwoSecondsIntoAStage) {
  // A stage scene that offers it (its scene setting); the ads are loaded from the first start.
  game::StageManager::Instance()->stageno = 1;
  ASSERT_TRUE(load("Game"));
  game()->ads_kidou = 1;  // before the stage root starts
  frames(2);
  ASSERT_TRUE(view_shown("/Canvas/WaitAdView")) << logs();
  EXPECT_TRUE(logged("StartPauseAds"));
  advance(1.5f);
  settle_ads();
  EXPECT_FALSE(find("/AdOverlay")) << "not before its 2 seconds";
  advance(0.6f);
  settle_ads();
  ASSERT_TRUE(find("/AdOverlay")) << logs();
  EXPECT_FALSE(view_shown("/Canvas/WaitAdView"));
  advance(1.2f);
  ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
  settle_ads();
  EXPECT_TRUE(logged("INTERSTITIAL_RESULT === CLOSE"));
  EXPECT_TRUE(has_event("InterstitiailCall"));
}

TEST_F(AdsInGame, WithAdsSuppressedShowsDoNothingAndHidesStillGoThrough) {
  ASSERT_TRUE(view_shown("/AdBannerView"));
  game::AppSettings::current().APPLY_CHECK = true;
  auto* banner = game::AdBanner::Instance();
  banner->RectBannerShow();
  banner->BannerHide();
  settle_ads();
  EXPECT_FALSE(view_shown("/AdBannerView")) << "the hide still reaches the network";
  EXPECT_FALSE(view_shown("/AdRectBannerView"));
  banner->BannerShow();
  settle_ads();
  EXPECT_FALSE(view_shown("/AdBannerView"));
  EXPECT_FALSE(AdNetwork::instance().banner_visible(AdFormat::Banner));
}

TEST_F(AdsInGame, AStageClearAndAWatchedRewardedAdReachTheAnalyticsSink) {
  // A rewarded ad watched to its end (the hint window's "動画を見る").
  ASSERT_TRUE(tap("/Canvas/UI/UIHeader/Holder/Foot/Hint"));
  settle_ads();
  ASSERT_TRUE(tap("/Canvas/HintWindow/Card/box/MiruBtn"));
  settle_ads();
  ASSERT_TRUE(find("/AdOverlay")) << logs();
  advance(1.2f);
  ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
  settle_ads();
  EXPECT_TRUE(has_event("RewardCall")) << ::testing::PrintToString(sink_events());
  EXPECT_TRUE(logged("FireLog === RewardCall"));
  ASSERT_TRUE(tap("/Canvas/HintWindow/Card/CloseBtn"));

  // The stage's last conversation reaches its clear line: the first clear is an event.
  gc()->SerifShow("st01_plane");
  read_through_conversation();
  settle_ads();
  EXPECT_TRUE(has_event("stage_1_clear")) << ::testing::PrintToString(sink_events()) << logs();
  EXPECT_FALSE(view_shown("/AdBannerView")) << "no banner over the result";
}

TEST_F(AdsInGame, AnInterstitialFollowsTheSceneChangeOutOfAStage) {
  game::FadeManager* fade = game::FadeManager::Instance();
  fade->LoadScene("TitleScene", 0.5f);
  bool shown = false;
  for (int i = 0; i < 120 && !shown; ++i) {
    frames(1);
    settle_ads();
    shown = find("/AdOverlay") != nullptr;
  }
  ASSERT_TRUE(shown) << "no interstitial after leaving the stage\n" << logs();
  EXPECT_EQ(engine::SceneManager::instance().active_scene(), "TitleScene");
  shot("ads_interstitial_scene_change");
  advance(1.2f);
  ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
  settle_ads();
  advance(1.5f);
  EXPECT_TRUE(logged("Interstitial動画再生 Close。")) << logs();
  EXPECT_TRUE(has_event("InterstitiailCall")) << ::testing::PrintToString(sink_events());
  EXPECT_FALSE(fade->isFading) << "the screen is uncovered after the ad";
}

}  // namespace
}  // namespace stage_testing
