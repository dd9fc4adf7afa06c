/*
 * Checks how the settings are put together: built-in values first, then the shipped file, then an
 * override file from the data folder on top. Most tests write an override into a temporary folder
 * or use the shipped file as it is, call load, and compare the fields with what the captured log
 * says. A LogCapture has to exist before the call whose messages are checked, since it clears and
 * switches on the capture when it is made. Bad input is expected to leave the earlier values
 * standing and to be reported, without printing ids or keys.
 */
#include "game/data/app_settings.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace game {
namespace {

using testing::LogCapture;
using testing::TempFolder;

TEST(AppSettings, FixedValuesOfThisBuild) {
  EXPECT_EQ(AppSettings::VERSION, "1.0.7");
  EXPECT_EQ(AppSettings::APPNAME, "morvel");
  EXPECT_EQ(AppSettings::SNSMESSAGE, "脱出ゲーム\nミナモ坂\nアプリURL = ");
  AppSettings s;
  EXPECT_FALSE(s.APPLY_CHECK);
  // The load types are compared as numbers because a settings file may give them that way: the
  // override test below writes 0 and expects Remote.
  EXPECT_EQ(int(s.isSetupLoadType), 1);
  EXPECT_EQ(int(SetupLoadType::Remote), 0);
}

// The shipped file holds every maker value in its form, and loads without a complaint.
TEST(AppSettings, TheShippedFileIsWellFormed) {
  // Parsed here without AppSettings, so the forms are checked on the raw file and not on values
  // that loading has already handled. A syntax error throws and fails the test.
  const auto j = nlohmann::json::parse(testing::read_file(AppSettings::shipped_file()));
  // regex_match has to cover the whole text, so an id of 15 digits or one with capital letters
  // fails, as does a key with anything before or after its 32 characters.
  const std::regex ad_id("[0-9a-f]{16}"), key("[A-Z0-9]{32}"), url("https?://[a-z0-9.-]+\\.example\\.com(/.*)?");
  // at() throws when a key is missing, so dropping a key from the shipped file fails the test as
  // surely as a malformed value does.
  for (const char* k : {"REWARD_iOS_ID", "REWARD_ANDROID_ID", "INTERSTITIAL_iOS_ID", "INTERSTITIAL_ANDROID_ID",
                        "BANNER_iOS_ID", "BANNER_ANDROID_ID", "RECTANGLE_iOS_ID", "RECTANGLE_ANDROID_ID"})
    EXPECT_TRUE(std::regex_match(j.at(k).get<std::string>(), ad_id)) << k;
  EXPECT_TRUE(std::regex_match(j.at("ATTRIBUTION_iOS_KEY").get<std::string>(), key));
  EXPECT_EQ(j.at("ATTRIBUTION_ANDROID_KEY"), "");
  for (const char* k : {"iOS_STORE_URL", "ANDROID_STORE_URL", "DEVELOPPER_iOS_URL", "DEVELOPPER_ANDROID_URL",
                        "LINE_URL", "TWITTER_URL", "PRIVASY_URL", "SHEET_URL"})
    EXPECT_TRUE(std::regex_match(j.at(k).get<std::string>(), url)) << k;
  EXPECT_TRUE(j.at("SHEET_URL").get<std::string>().ends_with("/gviz/tq?tqx=out:csv&sheet="));

  LogCapture log;
  // An empty data folder means no override takes part, so the values below can only come from the
  // shipped file and the built-in ones.
  TempFolder empty;
  const AppSettings s = AppSettings::load(AppSettings::shipped_file(), empty.path());
  EXPECT_FALSE(log.contains("should be")) << log.all();
  EXPECT_FALSE(log.contains("unknown key")) << log.all();
  EXPECT_EQ(s.DOMAIN, j.at("DOMAIN"));
  EXPECT_EQ(s.isHintLoadType, HintLoadType::Local);
  EXPECT_EQ(s.isSerifLoadType, SerifLoadType::Local);
  EXPECT_EQ(s.isSetupLoadType, SetupLoadType::Local);
  // The expected id follows the same platform constant, so the check holds whichever platform the
  // test is built for.
  EXPECT_EQ(s.reward_unit_id(), AppSettings::kIsIOS ? s.REWARD_iOS_ID : s.REWARD_ANDROID_ID);
}

TEST(AppSettings, TheDataFolderFileOverridesSomeKeys) {
  TempFolder data;
  // Names two load types in the two accepted forms, the word "Remote" and the number 0. The third
  // load type is left out, and must keep the shipped Local.
  testing::write_file(AppSettings::override_file(data.path()),
                      R"({"isSetupLoadType": "Remote", "isHintLoadType": 0,
                          "SHEET_URL": "http://127.0.0.1:8080/spreadsheets/d/T/gviz/tq?tqx=out:csv&sheet=",
                          "APPLY_CHECK": true})");
  const AppSettings s = AppSettings::load(AppSettings::shipped_file(), data.path());
  EXPECT_EQ(s.isSetupLoadType, SetupLoadType::Remote);
  EXPECT_EQ(s.isHintLoadType, HintLoadType::Remote);
  EXPECT_EQ(s.isSerifLoadType, SerifLoadType::Local);
  EXPECT_EQ(s.SHEET_URL, "http://127.0.0.1:8080/spreadsheets/d/T/gviz/tq?tqx=out:csv&sheet=");
  EXPECT_TRUE(s.APPLY_CHECK);
  EXPECT_EQ(s.DOMAIN, "ads.example.com");  // from the shipped file
}

// One bad override file, with a piece of the message it must cause. The flag separates a file that
// is rejected whole from one where only the bad key is skipped.
struct BadFileCase {
  const char* what;
  std::string text;
  std::string message;
  bool others_applied;  // the file's good keys still count
};
// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const BadFileCase& c) { return os << c.what; }

class AppSettingsBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(AppSettingsBadFile, IsReportedWithItsPlaceAndKeepsTheValues) {
  const auto& c = GetParam();
  TempFolder data;
  const auto file = AppSettings::override_file(data.path());
  testing::write_file(file, c.text);
  LogCapture log;
  const AppSettings s = AppSettings::load(AppSettings::shipped_file(), data.path());
  EXPECT_TRUE(log.contains(file.string())) << log.all();
  EXPECT_TRUE(log.contains(c.message)) << log.all();
  // Holds even for the case that tries to set this very key to an unknown word.
  EXPECT_EQ(s.isSetupLoadType, SetupLoadType::Local);
  EXPECT_EQ(s.DOMAIN, "ads.example.com");
  EXPECT_EQ(s.MAIL_ADDRESS, c.others_applied ? "dev@example.com" : "support@example.com");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppSettingsBadFile,
    ::testing::Values(
        BadFileCase{"a missing comma", "{\n  \"MAIL_ADDRESS\": \"dev@example.com\"\n  \"DOMAIN\": \"x\"\n}",
                    "malformed at line 3, column 10: syntax error", false},
        BadFileCase{"not an object", "[\"MAIL_ADDRESS\"]", "must hold one JSON object", false},
        BadFileCase{"empty file", "", "malformed at line 1, column 1: syntax error", false},
        BadFileCase{"an unknown load type", R"({"isSetupLoadType": "Sometimes", "MAIL_ADDRESS": "dev@example.com"})",
                    "\"isSetupLoadType\" must be \"Remote\" or \"Local\"", true},
        BadFileCase{"a number for a text", R"({"DOMAIN": 5, "MAIL_ADDRESS": "dev@example.com"})",
                    "\"DOMAIN\" must be a text", true},
        // Found by the settings fuzzer: the reader throws out_of_range, not a parse error.
        BadFileCase{"a number beyond a double", R"({"MAIL_ADDRESS": "dev@example.com", "x": -5E2242})",
                    "cannot be used: [json.exception.out_of_range.406] number overflow", false},
        BadFileCase{"a row limit out of its range", R"({"SHEET_ROW_LIMIT_FACTOR": 0, "MAIL_ADDRESS": "dev@example.com"})",
                    "\"SHEET_ROW_LIMIT_FACTOR\" must be a number in its range", true}));

TEST(AppSettings, AdIdsAndKeysNeverReachTheLog) {
  LogCapture log;
  AppSettings s;
  // Returns true although one id is malformed: a wrong form earns a warning that names the key and
  // the form wanted, but it does not refuse the text.
  ASSERT_TRUE(s.apply_text(R"({"REWARD_ANDROID_ID": "0123456789abcdef", "BANNER_iOS_ID": "NOT-AN-ID-SECRET",
                              "ATTRIBUTION_iOS_KEY": "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})",
                           "test.json"));
  EXPECT_EQ(s.REWARD_ANDROID_ID, "0123456789abcdef");
  EXPECT_TRUE(log.contains("\"BANNER_iOS_ID\" should be 16 lowercase hex digits")) << log.all();
  // Covers a well-formed id, a malformed one and a key, since a complaint that quoted the bad
  // value would leak it just as well.
  for (const char* secret : {"0123456789abcdef", "NOT-AN-ID-SECRET", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})
    EXPECT_FALSE(log.contains(secret)) << secret;
}

}  // namespace
}  // namespace game
