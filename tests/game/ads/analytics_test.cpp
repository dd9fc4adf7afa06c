// The analytics hook and the scripts around it: every event goes to the log, and to the local
// JSON-lines sink only when the setting asks for it; a nameless event is refused; the consent step
// completes at once with "OPTIN" = 9; the attribution script connects on start and on every return
// from the background, only with a usable key, which it never logs.
#include "engine/platform/attribution.hpp"
#include "engine/platform/prefs.hpp"
#include "game/ads/analytics.hpp"
#include "game/data/app_settings.hpp"
#include "game/util/extensions.hpp"
#include "support/engine_fixture.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace game {
namespace {

class Analytics : public testing_support::EngineFixture {
 protected:
  void TearDown() override {
    AppSettings::current() = AppSettings::load(AppSettings::shipped_file(), {});
    engine::AttributionClient::instance().reset();
    EngineFixture::TearDown();
  }
  std::vector<nlohmann::json> sink() {
    std::vector<nlohmann::json> out;
    std::ifstream in(analytics::sink_file());
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

TEST_F(Analytics, EventsGoToTheLogAndToTheSinkOnlyWhenAsked) {
  AppSettings::current().ANALYTICS_SINK = "";
  Utilitie::FireLog("RewardCall");
  EXPECT_TRUE(logged("FireLog === RewardCall"));
  EXPECT_FALSE(std::filesystem::exists(analytics::sink_file()));

  AppSettings::current().ANALYTICS_SINK = "jsonl";
  Utilitie::FireLog("stage_1_clear");
  Utilitie::FireLog("");
  Utilitie::FireLog("InterstitiailCall");
  const auto lines = sink();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "stage_1_clear");
  EXPECT_EQ(lines[1]["event"], "InterstitiailCall");
  EXPECT_TRUE(lines[0]["time"].is_string() && lines[0]["time"].get<std::string>().ends_with("Z"));
  EXPECT_TRUE(lines[0]["unix"].is_number_integer());
  EXPECT_TRUE(logged("an event without a name is not recorded"));
}

TEST_F(Analytics, TheConsentStepCompletesAtOnce) {
  write_content("scenes/S.json", R"({"objects": [{"name": "A", "components": [{"type": "AppTracking"}]}]})");
  ASSERT_TRUE(load("S"));
  auto* t = find("/A")->get_component<AppTracking>();
  EXPECT_TRUE(t->idfaComplete);
  EXPECT_EQ(engine::Prefs::instance().get_int("OPTIN"), 9);
  EXPECT_TRUE(logged("iOSではない"));
}

TEST_F(Analytics, AttributionConnectsOnStartAndOnResumeWithAUsableKeyOnly) {
  const std::string key = "Q2M9X4R1T8B5N3W6Z0P4L7C2V9H1D5K7";
  AppSettings::current().ATTRIBUTION_ANDROID_KEY = key;
  AppSettings::current().ATTRIBUTION_iOS_KEY = key;
  write_content("scenes/S.json", R"({"objects": [{"name": "A", "components": [{"type": "AttributionConnect"}]}]})");
  ASSERT_TRUE(load("S"));
  frames(1);
  auto& client = engine::AttributionClient::instance();
  EXPECT_EQ(client.connects(), 1);
  auto* a = find("/A")->get_component<AttributionConnect>();
  a->on_application_pause(true);
  a->on_application_pause(false);
  EXPECT_EQ(client.connects(), 2);
  EXPECT_EQ(logs().find(key), std::string::npos) << "the key is never logged";

  AppSettings::current().ATTRIBUTION_ANDROID_KEY = "";
  AppSettings::current().ATTRIBUTION_iOS_KEY = "";
  a->setup();
  EXPECT_EQ(client.connects(), 2);
  EXPECT_FALSE(client.has_key());
}

}  // namespace
}  // namespace game
