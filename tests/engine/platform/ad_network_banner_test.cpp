// The view ads of the simulated network (banner and rectangle banner): a creation loads by the
// banner fill after the banner delay; a show asked for while loading shows once the view has
// loaded; the banner failure rate makes a shown view fail to display; the presenter hears of every
// change on the main thread only; the banner settings are read from the settings file.
#include "engine/core/main_thread.hpp"
#include "engine/platform/ad_network.hpp"
#include "support/engine_fixture.hpp"

#include <fstream>
#include <mutex>

namespace engine {
namespace {

struct Views {
  std::vector<std::string> seen;  // "banner on", "rectangle banner off", ...
  std::mutex m;
  std::vector<std::string> callbacks;
};

class AdNetworkBanners : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    net().reset();
    configure(1.0, 0.0);
    net().initialize(std::string(86, 'a'));
    ASSERT_TRUE(net().wait_idle());
    net().set_banner_presenter([this](const BannerPresentation& p) {
      v.seen.push_back(std::string(ad_format_name(p.format)) + (p.visible ? " on" : " off") + (p.adaptive ? "" : " fixed"));
    });
    for (AdFormat f : {AdFormat::Banner, AdFormat::MRec}) {
      AdListener l;
      l.loaded = [this, f](const std::string&) { note(std::string(ad_format_name(f)) + " loaded"); };
      l.load_failed = [this, f](const std::string&, int c) { note(std::string(ad_format_name(f)) + " failed " + std::to_string(c)); };
      l.display_failed = [this, f](const std::string&, int c) {
        note(std::string(ad_format_name(f)) + " display_failed " + std::to_string(c));
      };
      l.displayed = [this, f](const std::string&) { note(std::string(ad_format_name(f)) + " displayed"); };
      net().set_listener(f, l);
    }
  }
  void TearDown() override {
    net().reset();
    EngineFixture::TearDown();
  }
  static AdNetwork& net() { return AdNetwork::instance(); }
  void configure(double fill, double failure) {
    AdNetwork::Settings s;
    s.banner_load_delay = 0;
    s.banner_fill = fill;
    s.banner_failure_rate = failure;
    net().configure(s);
  }
  void note(const std::string& s) {
    std::lock_guard l(v.m);
    v.callbacks.push_back(s);
  }
  void settle() {
    ASSERT_TRUE(net().wait_idle());
    MainThreadQueue::instance().drain();
  }
  Views v;
};

TEST_F(AdNetworkBanners, AShowAskedForWhileLoadingShowsOnceLoadedAndHidesAgain) {
  net().show_banner(AdFormat::Banner);  // before the view exists
  net().create_banner(AdFormat::Banner, "1d7b9f2c4a6e0835");
  net().set_banner_extra_parameter(AdFormat::Banner, "adaptive_banner", "false");
  ASSERT_TRUE(net().wait_idle());
  EXPECT_TRUE(v.seen.empty()) << "the presenter is called on the main thread only";
  settle();
  EXPECT_EQ(v.seen, (std::vector<std::string>{"banner on fixed"}));
  EXPECT_TRUE(net().banner_visible(AdFormat::Banner));
  EXPECT_FALSE(net().banner_visible(AdFormat::MRec));
  net().hide_banner(AdFormat::Banner);
  net().hide_banner(AdFormat::Banner);  // a second hide changes nothing
  settle();
  EXPECT_EQ(v.seen, (std::vector<std::string>{"banner on fixed", "banner off fixed"}));
  EXPECT_EQ(v.callbacks, (std::vector<std::string>{"banner loaded", "banner displayed"}));
}

TEST_F(AdNetworkBanners, NoFillAndDisplayFailuresAreReportedAndShowNothing) {
  configure(0.0, 0.0);
  net().create_banner(AdFormat::MRec, "4a8f2e7c1b9d6053");
  net().show_banner(AdFormat::MRec);
  settle();
  EXPECT_TRUE(v.seen.empty());
  EXPECT_FALSE(net().banner_loaded(AdFormat::MRec));
  configure(1.0, 1.0);
  net().create_banner(AdFormat::MRec, "4a8f2e7c1b9d6053");
  settle();
  net().show_banner(AdFormat::MRec);
  settle();
  EXPECT_TRUE(v.seen.empty());
  EXPECT_FALSE(net().banner_visible(AdFormat::MRec));
  // The show still asked for from the round without fill fails as the view loads, then the new one.
  EXPECT_EQ(v.callbacks, (std::vector<std::string>{"rectangle banner failed 204", "rectangle banner loaded",
                                                   "rectangle banner display_failed -5603",
                                                   "rectangle banner display_failed -5603"}));
}

TEST_F(AdNetworkBanners, BannerSettingsComeFromTheSettingsFile) {
  const auto file = data_dir / "ad_network.json";
  std::ofstream(file) << R"({"banner_fill": 0.25, "banner_load_delay": 2, "banner_failure_rate": 0.5})";
  ASSERT_TRUE(net().load_settings_file(file));
  EXPECT_DOUBLE_EQ(net().settings().banner_fill, 0.25);
  EXPECT_FLOAT_EQ(net().settings().banner_load_delay, 2.f);
  EXPECT_DOUBLE_EQ(net().settings().banner_failure_rate, 0.5);
  std::ofstream(file) << R"({"banner_fill": 2})";
  EXPECT_FALSE(net().load_settings_file(file));
  EXPECT_DOUBLE_EQ(net().settings().banner_fill, 0.25);
}

}  // namespace
}  // namespace engine
