// The ad start-up on the real title scene against a settings server on loopback (cpp-httplib):
// a good answer with ads on, a good answer with ads off ("apply"), a slow answer, none at all, a
// server error, an HTML page and malformed JSON. Every case ends within its bound, leaves the
// title usable and starts the ad SDK; a good answer is applied once and turns "INSTALL" to 9,
// anything else applies nothing and is asked again 10 seconds later. Also the reading of the
// answer on its own (types, numbers, size) and the address the request goes to.
#include "engine/core/main_thread.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "game/ads/ad_banner.hpp"
#include "game/ads/ad_manager.hpp"
#include "game/ads/video_ads.hpp"
#include "game/data/app_settings.hpp"
#include "support/engine_fixture.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace game {
namespace {

using namespace std::chrono_literals;

constexpr const char* kGood =
    R"({"apply":"0","tenjin":"1","jisha_webview":"0","pause_limit_secound":"30.5","menu_limit_secound":"12",)"
    R"("menu_limit_count":"3","ads_kidou":"1"})";
constexpr const char* kAdsOff =
    R"({"apply":"1","tenjin":"0","jisha_webview":"1","pause_limit_secound":"1","menu_limit_secound":"2",)"
    R"("menu_limit_count":"4","ads_kidou":"0"})";

// The maker's settings server as far as the start-up sees it.
class SettingsServer {
 public:
  SettingsServer() {
    server_.Get("/app/morvel/init.php", [this](const httplib::Request& req, httplib::Response& res) {
      Answer a;
      {
        std::lock_guard lock(mutex_);
        queries_.push_back(req.get_param_value("installsend") + "|" + req.get_param_value("os") + "|" +
                           req.get_param_value("version") + "|" + req.get_param_value("lang"));
        a = answer_;
      }
      const auto end = std::chrono::steady_clock::now() + a.delay;
      while (std::chrono::steady_clock::now() < end && !stopping_) std::this_thread::sleep_for(10ms);
      res.status = a.status;
      res.set_content(a.body, a.type);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~SettingsServer() {
    stopping_ = true;  // releases a handler that holds its answer back
    server_.stop();
    thread_.join();
  }
  struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    std::chrono::milliseconds delay{0};
  };
  void answer(Answer a) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(a);
  }
  std::vector<std::string> queries() {
    std::lock_guard lock(mutex_);
    return queries_;
  }
  std::string domain() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  Answer answer_;
  std::vector<std::string> queries_;
  std::atomic<bool> stopping_{false};
};

class AdStartup : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::AdNetwork::instance().reset();
    AppSettings::current().APPLY_CHECK = false;
  }
  void TearDown() override {
    engine::AdNetwork::instance().reset();
    AppSettings::current() = AppSettings::load(AppSettings::shipped_file(), {});
    EngineFixture::TearDown();
  }
  // Frames as a headless run steps them: each waits (bounded) for the work on other threads.
  void run_for(float seconds) {
    const int n = int(seconds * 60);
    for (int i = 0; i < n; ++i) {
      engine::wait_for_background_work();
      frames(1);
    }
  }
  // Runs frames until the start-up background has gone; the game seconds it took (or -1).
  float until_background_gone(float limit) {
    for (int i = 0; i < int(limit * 60); ++i) {
      AdManager* m = engine::Singleton<AdManager>::HasInstance() ? AdManager::Instance() : nullptr;
      if (m && m->isBgRemoved) return i / 60.f;
      engine::wait_for_background_work();
      frames(1);
    }
    return -1;
  }
  AdManager* manager() { return AdManager::Instance(); }
};

struct StartupCase {
  const char* what;
  SettingsServer::Answer answer;
  bool applied;       // the answer is applied (isComplete, INSTALL 9)
  bool apply_check;   // ads suppressed for the run
  const char* line;   // a log line that shows the path taken
  float bound;        // game seconds until the background has gone
};

class AdStartupTable : public AdStartup, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(AdStartupTable, EndsWithinItsBoundWithTheTitleUsable) {
  const StartupCase& c = GetParam();
  SettingsServer server;
  server.answer(c.answer);
  AppSettings::current().DOMAIN = server.domain();
  ASSERT_TRUE(load("TitleScene"));
  // The title is there from the first frame; the background lies over it without holding taps.
  frames(1);
  ASSERT_TRUE(find("/UI/AppInitBg")) << "no start-up background";
  EXPECT_TRUE(find("/Title/StartBtn")->active_in_hierarchy());

  const auto wall = std::chrono::steady_clock::now();
  const float took = until_background_gone(c.bound + 1);
  const auto wall_took = std::chrono::steady_clock::now() - wall;
  EXPECT_GE(took, 0) << c.what << ": the background is still up\n" << logs();
  EXPECT_LE(took, c.bound) << c.what;
  // The request itself is bounded in wall time too (a server that never answers included).
  EXPECT_LT(wall_took, kSettingsRequestBound + 3s) << c.what;
  EXPECT_TRUE(logged(c.line)) << c.what << "\n" << logs();

  AppInit* init = manager()->appinit();
  ASSERT_TRUE(init);
  EXPECT_EQ(init->isComplete, c.applied) << c.what;
  EXPECT_EQ(AppSettings::current().APPLY_CHECK, c.apply_check) << c.what;
  auto& prefs = engine::Prefs::instance();
  EXPECT_EQ(prefs.get_int("INSTALL", 1), c.applied ? 9 : 1) << c.what;
  EXPECT_EQ(prefs.has_key("ADS_KIDOU"), c.applied) << c.what;
  EXPECT_FALSE(manager()->jishaads) << c.what << ": no in-house ads while APPLY_CHECK or off";

  // The ad SDK is up either way, and the title's buttons take taps.
  run_for(0.5f);
  EXPECT_TRUE(manager()->isSdkInitialized) << c.what;
  EXPECT_TRUE(tap("/Title/StageSelectBtn")) << c.what;

  // A round that applied nothing is asked again 10 seconds later (still with installsend=1);
  // an applied answer is never asked again.
  const size_t before = server.queries().size();
  EXPECT_EQ(before, 1u) << c.what;
  server.answer({200, kGood});
  AppSettings::current().APPLY_CHECK = false;
  run_for(11.f);
  const auto q = server.queries();
  if (c.applied) {
    EXPECT_EQ(q.size(), before) << c.what;
  } else {
    ASSERT_EQ(q.size(), before + 1) << c.what;
    EXPECT_EQ(q.back().substr(0, 2), "1|") << c.what;
    EXPECT_TRUE(init->isComplete) << c.what << ": a late good answer still counts";
    EXPECT_EQ(prefs.get_int("INSTALL", 1), 9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AdStartupTable,
    ::testing::Values(
        StartupCase{"ok with ads on", {200, kGood}, true, false, "******サーバーへの接続SUCESS******", 2.5f},
        StartupCase{"ok with ads off via apply", {200, kAdsOff}, true, true, "自社表示しません **訳あり APPLY_CHECK", 2.5f},
        StartupCase{"slow", {200, kGood, "application/json", 1500ms}, true, false, "******サーバーへの接続SUCESS******", 2.5f},
        StartupCase{"never answers", {200, kGood, "application/json", 30000ms}, false, false,
                    "******サーバーへの接続不可******", 2.5f},
        StartupCase{"500", {500, "oops", "text/plain"}, false, false, "******サーバーへの接続不可******", 2.5f},
        StartupCase{"HTML", {200, "<!doctype html><html><body>maintenance</body></html>", "text/html"}, false, false,
                    "データが不正", 2.5f},
        StartupCase{"malformed JSON", {200, R"({"apply":"0","tenjin":)"}, false, false, "データが不正", 2.5f}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(AdStartup, WithoutAHostNothingIsAskedAndTheBackgroundGoesAtOnce) {
  AppSettings::current().DOMAIN = "";
  ASSERT_TRUE(load("TitleScene"));
  const float took = until_background_gone(2);
  EXPECT_GE(took, 0) << logs();
  EXPECT_LE(took, 1.f);
  EXPECT_TRUE(logged("DOMAIN が未設定のため自社サーバーへのリクエストなし"));
  EXPECT_EQ(manager()->appinit()->requests, 0);
  run_for(0.5f);
  EXPECT_TRUE(manager()->isSdkInitialized);
}

TEST_F(AdStartup, AnAnswerWithoutAdsKidouKeepsItsFlagsButNotTheInstall) {
  SettingsServer server;
  server.answer({200, R"({"apply":"1","tenjin":"1","jisha_webview":"1","pause_limit_secound":"5",)"
                      R"("menu_limit_secound":"6","menu_limit_count":"7"})"});
  AppSettings::current().DOMAIN = server.domain();
  ASSERT_TRUE(load("TitleScene"));
  run_for(3.f);
  AppInit* init = manager()->appinit();
  EXPECT_FALSE(init->isComplete);
  EXPECT_TRUE(AppSettings::current().APPLY_CHECK);  // applied before the bad member
  EXPECT_TRUE(init->isTenjin);
  auto& prefs = engine::Prefs::instance();
  EXPECT_FLOAT_EQ(prefs.get_float("PAUSE_LIMIT_SECOUND"), 5.f);
  EXPECT_EQ(prefs.get_int("MENU_LIMIT_COUNT"), 7);
  EXPECT_EQ(prefs.get_int("INSTALL", 1), 1);
  EXPECT_TRUE(logged("データが不正"));
}

TEST_F(AdStartup, EnteringTheTitleAgainStartsNothingNew) {
  AppSettings::current().DOMAIN = "";
  ASSERT_TRUE(load("TitleScene"));
  run_for(1.5f);
  AdManager* first = manager();
  engine::log::clear_captured();
  ASSERT_TRUE(load("TitleScene"));
  run_for(0.5f);
  EXPECT_EQ(manager(), first);
  EXPECT_FALSE(logged("AppInitBg を貼り付け"));
  EXPECT_FALSE(find("/UI/AppInitBg"));
}

TEST_F(AdStartup, AnAdManagerOutsideTheTitleOnlyStartsTheSdk) {
  write_content("scenes/Other.json", R"({"objects": [{"name": "AdManager", "components": [{"type": "AdManager"}]}]})");
  ASSERT_TRUE(load("Other"));
  run_for(0.5f);
  EXPECT_TRUE(manager()->isSdkInitialized);
  EXPECT_FALSE(logged("AppInitBg を貼り付け"));
  EXPECT_FALSE(manager()->appinit());
}

// ---------------------------------------------------------------- reading the answer
struct ReadCase {
  const char* what;
  std::string body;
  InitDataRead result;
  bool apply;
};

class InitDataReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(InitDataReading, TakesOnlyAnObjectOfStrings) {
  const ReadCase& c = GetParam();
  InitData d;
  EXPECT_EQ(read_init_data(c.body, d), c.result) << c.what;
  EXPECT_EQ(d.apply, c.apply) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, InitDataReading,
    ::testing::Values(
        ReadCase{"good", kGood, InitDataRead::Ok, false}, ReadCase{"ads off", kAdsOff, InitDataRead::Ok, true},
        ReadCase{"empty", "", InitDataRead::Empty, false},
        ReadCase{"a number where a text belongs", R"({"apply":1,"pause_limit_secound":"1"})", InitDataRead::NotJson, false},
        ReadCase{"an array", R"(["apply","1"])", InitDataRead::NotJson, false},
        ReadCase{"truncated", R"({"apply":"1")", InitDataRead::NotJson, false},
        ReadCase{"huge", "{\"apply\":\"1\",\"x\":\"" + std::string(kInitDataMaxBytes, 'a') + "\"}", InitDataRead::NotJson,
                 false},
        ReadCase{"a number that does not parse",
                 R"({"apply":"1","pause_limit_secound":"1,5","menu_limit_secound":"1","menu_limit_count":"1","ads_kidou":"1"})",
                 InitDataRead::BadNumber, true},
        ReadCase{"a count with a fraction",
                 R"({"pause_limit_secound":"1","menu_limit_secound":"1","menu_limit_count":"1.5","ads_kidou":"1"})",
                 InitDataRead::BadNumber, false},
        ReadCase{"flags missing count as not 1",
                 R"({"pause_limit_secound":"1","menu_limit_secound":"1","menu_limit_count":"1","ads_kidou":"1"})",
                 InitDataRead::Ok, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SettingsUrl, CarriesTheQueryKeysAndKeepsPlainHttpToLoopback) {
  AppSettings saved = AppSettings::current();
  AppSettings::current().DOMAIN = "ads.example.com";
  AppSettings::current().BUNDLE = "com.example.app";
  const std::string lang = system_language_name();
  EXPECT_EQ(settings_url(1), "https://ads.example.com/app/morvel/init.php?installsend=1&os=android&version=1.0.7"
                             "&bundle=com.example.app&lang=" + lang);
  AppSettings::current().DOMAIN = "http://127.0.0.1:8765";
  EXPECT_EQ(settings_url(9).substr(0, 43), "http://127.0.0.1:8765/app/morvel/init.php?i");
  AppSettings::current().DOMAIN = "http://[::1]:8765";
  EXPECT_EQ(settings_url(9).substr(0, 22), "http://[::1]:8765/app/");
  AppSettings::current().DOMAIN = "http://ads.example.com";  // not loopback: never in the clear
  EXPECT_EQ(settings_url(9).substr(0, 24), "https://ads.example.com/");
  AppSettings::current().DOMAIN = "";
  EXPECT_EQ(settings_url(1), "");
  AppSettings::current() = saved;
}

}  // namespace
}  // namespace game
