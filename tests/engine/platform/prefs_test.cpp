// The preference store: typed round trip through the file, defaults, and a damaged file that is
// reported, set aside and replaced by defaults.
#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"
#include "support/engine_fixture.hpp"

#include <fstream>

using namespace engine;

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  // Prefs is one instance for the whole process, so values and log lines left by an earlier test
  // are dropped first.
  void SetUp() override {
    dir = testing_support::make_temp_dir("prefs");
    log::set_enabled(true);
    log::set_capture(true);
    log::clear_captured();
    Prefs::instance().reset();
  }
  void TearDown() override {
    Prefs::instance().reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(PrefsTest, RoundTripKeepsTypesAndDefaults) {
  auto& p = Prefs::instance();
  p.set_folder(dir);
  p.set_string("CREATETABLE", "YES");
  p.set_int("INSTALL", 9);
  p.set_float("MENU_LIMIT_SECOUND", 2.5f);
  p.set_string("名前", "ミナモ");
  ASSERT_TRUE(p.save());
  // Drops the values in memory, so the reads below can only be met from the saved file.
  p.reset();
  p.set_folder(dir);
  EXPECT_EQ(p.get_string("CREATETABLE", "NO"), "YES");
  EXPECT_EQ(p.get_int("INSTALL", 1), 9);
  EXPECT_FLOAT_EQ(p.get_float("MENU_LIMIT_SECOUND"), 2.5f);
  EXPECT_EQ(p.get_string("名前"), "ミナモ");
  EXPECT_EQ(p.get_int("MISSING", 7), 7);
  EXPECT_EQ(p.get_int("CREATETABLE", 3), 3);  // the wrong kind reads as the default
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
}

TEST_F(PrefsTest, DamagedFileIsReportedAndSetAside) {
  // In order: text that does not parse, an array at the top level, an integer entry holding a
  // string, and an entry that is a bare number instead of a type and value pair.
  const char* damaged[] = {"{not json", "[1,2]", R"({"K": {"t": "i", "v": "x"}})", R"({"K": 5})"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    log::clear_captured();
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // store reads it; opening it also truncates what the previous round saved.
    std::ofstream(dir / "prefs.json") << text;
    auto& p = Prefs::instance();
    p.reset();
    p.set_folder(dir);
    EXPECT_EQ(p.get_string("K", "default"), "default");
    EXPECT_TRUE(log::captured_contains("is damaged")) << text;
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.damaged"));
    // Damage must not block later saves.
    p.set_int("K", 1);
    EXPECT_TRUE(p.save());
  }
}

}  // namespace
