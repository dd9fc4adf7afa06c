// The in-house ads on the real title scene against the maker's server on loopback: the window
// comes up when the settings answer asks for it, loads the page from its address, keeps its close
// button inactive for the first second, sends a tapped link to the system browser (a recording
// opener here) without leaving the page, and counts a failed page as loaded. Without a network
// no window is made and the step is reported done at once.
#include "engine/core/singleton.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/runner.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/web/link_gate.hpp"
#include "engine/web/web_view.hpp"
#include "game/ads/ad_manager.hpp"
#include "game/ads/jisha_ads.hpp"
#include "game/data/app_settings.hpp"
#include "support/engine_fixture.hpp"

#include <httplib.h>

#include <mutex>
#include <thread>

namespace game {
namespace {

constexpr const char* kAnswer =
    R"({"apply":"0","tenjin":"0","jisha_webview":"1","pause_limit_secound":"30","menu_limit_secound":"10",)"
    R"("menu_limit_count":"3","ads_kidou":"1"})";

// The page: one big link button at the top.
constexpr const char* kPage = R"HTML(<html><body style="margin:0;background:#fbf5e6">
<a href="https://www.example.com/games" style="display:block;height:300px;background:#4fb0d6;color:#fff">ほかのゲーム</a>
<p>おしらせ</p></body></html>)HTML";

class MakerServer {
 public:
  MakerServer() {
    server_.Get("/app/morvel/init.php", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kAnswer, "application/json");
    });
    server_.Get("/app/qorads.php", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        query_ = req.get_param_value("appid") + "|" + req.get_param_value("version") + "|" + req.get_param_value("os");
      }
      if (fail_) {
        res.status = 500;
        res.set_content("down", "text/plain");
      } else {
        res.set_content(kPage, "text/html; charset=utf-8");
      }
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~MakerServer() {
    server_.stop();
    thread_.join();
  }
  std::string domain() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string query() {
    std::lock_guard lock(mutex_);
    return query_;
  }
  std::atomic<bool> fail_{false};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string query_;
};

class JishaAdsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::AdNetwork::instance().reset();
    AppSettings::current().APPLY_CHECK = false;
    engine::links::set_opener([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
  }
  void TearDown() override {
    engine::links::set_opener({});
    engine::device::set_reachability(std::nullopt);
    engine::AdNetwork::instance().reset();
    AppSettings::current() = AppSettings::load(AppSettings::shipped_file(), {});
    EngineFixture::TearDown();
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      engine::wait_for_background_work();
      frames(1);
    }
  }
  // Runs until the window is there; the frames it took, or -1.
  int until_window(int limit) {
    for (int i = 0; i < limit; ++i) {
      if (find("/UI/JishaAdsView")) return i;
      run(1);
    }
    return -1;
  }
  std::vector<std::string> opened;
};

TEST_F(JishaAdsTest, TheWindowLoadsThePageAndItsCloseButtonWaitsASecond) {
  MakerServer server;
  AppSettings::current().DOMAIN = server.domain();
  ASSERT_TRUE(load("TitleScene"));
  ASSERT_GE(until_window(180), 0) << logs();
  EXPECT_TRUE(logged("seisei"));
  auto* view = find("/UI/JishaAdsView")->get_component<JishaAdsView>();
  ASSERT_TRUE(view);
  engine::Object* close = find("/UI/JishaAdsView/bg/Button");
  ASSERT_TRUE(close);

  // The first second: the button is there but takes no taps.
  run(30);
  EXPECT_TRUE(view->is_load_Complete) << logs();
  EXPECT_EQ(server.query(), AppSettings::current().BUNDLE + "|1.0.7|Android");
  EXPECT_TRUE(logged("HTMLロード正常終了"));
  EXPECT_FALSE(close->get_component<engine::Button>()->effectively_interactable());
  tap("/UI/JishaAdsView/bg/Button");
  EXPECT_TRUE(find("/UI/JishaAdsView")->active_self()) << "closed within the first second";

  // The start-up heard that the page is in.
  AdManager* m = AdManager::Instance();
  EXPECT_TRUE(m->isWebviewComplete);
  EXPECT_TRUE(JishaAds::Instance()->is_Check_load);
  EXPECT_FALSE(logged("タイムアウト Webview チェック終了") && !logged("Webcheck = ロード完了"));

  run(35);
  EXPECT_TRUE(logged("webview　クローズボタン有効化します。"));
  ASSERT_TRUE(tap("/UI/JishaAdsView/bg/Button"));
  EXPECT_FALSE(find("/UI/JishaAdsView")->active_self());
  EXPECT_FALSE(find("/UI/JishaAdsView/bg/webivew")->get_component<engine::WebView>()->loading());
  EXPECT_TRUE(tap("/Title/StartBtn")) << "the title takes taps again";
}

TEST_F(JishaAdsTest, ATappedLinkOpensInTheSystemBrowserNotInTheWindow) {
  MakerServer server;
  AppSettings::current().DOMAIN = server.domain();
  ASSERT_TRUE(load("TitleScene"));
  ASSERT_GE(until_window(180), 0) << logs();
  run(10);
  auto* web = find("/UI/JishaAdsView/bg/webivew")->get_component<engine::WebView>();
  ASSERT_TRUE(web);
  const std::string page = web->url();
  const engine::Rect r = web->view_rect();
  engine::PointerInput::instance().tap({r.x + r.w / 2, r.y + 100});
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/games"}) << logs();
  run(5);
  EXPECT_EQ(web->url(), page);
}

TEST_F(JishaAdsTest, AFailedPageCountsAsLoaded) {
  MakerServer server;
  server.fail_ = true;
  AppSettings::current().DOMAIN = server.domain();
  ASSERT_TRUE(load("TitleScene"));
  ASSERT_GE(until_window(180), 0) << logs();
  run(20);
  auto* view = find("/UI/JishaAdsView")->get_component<JishaAdsView>();
  EXPECT_TRUE(view->is_load_Complete);
  EXPECT_TRUE(logged("インターネット接続がない500")) << logs();
  EXPECT_TRUE(JishaAds::Instance()->is_Check_load);
  EXPECT_TRUE(AdManager::Instance()->isWebviewComplete);
}

TEST_F(JishaAdsTest, WithoutANetworkNoWindowIsMadeAndTheStepIsDoneAtOnce) {
  AppSettings::current().DOMAIN = "ads.example.com";
  engine::device::set_reachability(false);
  ASSERT_TRUE(load("Demo"));
  JishaAds* ads = JishaAds::Instance();
  frames(1);
  EXPECT_TRUE(ads->is_Check_load);
  EXPECT_FALSE(ads->jishaadsview);
  EXPECT_FALSE(engine::SceneManager::instance().find("JishaAdsView"));
  EXPECT_FALSE(logged("seisei"));

  // With a network the same step makes the window.
  engine::Singleton<JishaAds>::Instance()->obj().destroy();
  frames(1);
  engine::device::set_reachability(true);
  JishaAds* again = JishaAds::Instance();
  frames(1);
  EXPECT_TRUE(again->jishaadsview);
  EXPECT_TRUE(logged("seisei"));
}

}  // namespace
}  // namespace game
