/*
 * Checks how MainResources loads its bundle from the streaming-assets folder and hands out sheets
 * by name. Both tests work in a temporary folder that StreamingFolder sets as the engine's folder
 * before loadResource runs. Failures come back as false or an empty value, and the captured log
 * must name the file or asset concerned.
 */
#include "game/data/main_resources.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

namespace game {
namespace {

using testing::LogCapture;
using testing::TempFolder;

// Points the streaming-assets folder at a test folder and back.
struct StreamingFolder {
  explicit StreamingFolder(const std::filesystem::path& p) { engine::set_streaming_assets_folder(p); }
  ~StreamingFolder() { engine::set_streaming_assets_folder({}); }
};

TEST(MainResources, LoadsTheNamedBundleOnce) {
  TempFolder tmp;
  testing::shipped_bundle(tmp.path());  // written as tmp/myresources
  // Declared after tmp, so it is destroyed first and the setting is cleared before the folder
  // goes.
  StreamingFolder streaming(tmp.path());
  LogCapture log;
  MainResources res;
  EXPECT_FALSE(res.assetBundleComplete);
  EXPECT_TRUE(res.loadResource());
  EXPECT_TRUE(res.loadResource());
  EXPECT_TRUE(res.assetBundleComplete);
  EXPECT_EQ(log.count("アセットバンドル読み込んだ"), 1u);
  for (const char* sheet : {"SAVEDATA", "OBJECTDATA", "PROGRESS", "HINT", "STAGE"})
    EXPECT_EQ(res.text(sheet), testing::shipped_sheet(sheet)) << sheet;
}

TEST(MainResources, AMissingBundleOrAssetIsNamed) {
  TempFolder tmp;
  StreamingFolder streaming(tmp.path());
  LogCapture log;
  MainResources res;
  EXPECT_FALSE(res.loadResource());
  EXPECT_FALSE(res.assetBundleComplete);
  EXPECT_TRUE(log.contains((tmp.path() / "myresources").string())) << log.all();
  EXPECT_FALSE(res.text("HINT"));
  EXPECT_TRUE(log.contains("is not loaded; cannot read \"HINT\"")) << log.all();

  // A bundle holding HINT alone makes the next failure one of a missing asset, not of a missing
  // bundle.
  res.set_bundle(testing::make_bundle(tmp.path(), {{"HINT", "h\n"}}));
  EXPECT_FALSE(res.text("STAGE"));
  EXPECT_TRUE(log.contains("has no asset \"STAGE\"")) << log.all();
}

}  // namespace
}  // namespace game
