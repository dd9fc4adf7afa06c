// The boot scene on a fresh data folder seeds the database and loads the title; a second start
// loads the title at once and leaves the database file untouched.
#include "support/engine_fixture.hpp"

#include "engine/core/singleton.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/boot.hpp"
#include "game/data/main_resources.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

using namespace engine;

namespace {

class Boot : public testing_support::EngineFixture {
 protected:
  bool run_until_title(int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
      frames(1);
      if (SceneManager::instance().active_scene() == "TitleScene") return true;
    }
    return false;
  }
  void restart() {
    Engine::instance().reset();
    Singleton<game::MainController>::reset();
    game::MainResources::instance().reset();
    Prefs::instance().reset();
    Prefs::instance().set_folder(data_dir);
  }
};

TEST_F(Boot, FirstStartSeedsThenTitleSecondStartGoesStraightToTitle) {
  ASSERT_TRUE(load("BootScene"));
  ASSERT_TRUE(run_until_title(120)) << logs();
  EXPECT_EQ(Prefs::instance().get_string("CREATETABLE"), "YES");
  EXPECT_TRUE(logged("isProgressdatasource インサート終了"));
  const auto db_file = data_dir / "minamozaka.db";
  {
    SQLite::Database db(db_file.string());
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM SaveDataSource").getInt(), 20);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
  }
  const auto stamp = std::filesystem::last_write_time(db_file);
  const auto size = std::filesystem::file_size(db_file);

  restart();
  log::clear_captured();
  ASSERT_TRUE(load("BootScene"));
  frames(2);  // the title is requested when the boot script starts and loads at the frame's end
  EXPECT_EQ(SceneManager::instance().active_scene(), "TitleScene");
  EXPECT_FALSE(logged("Table 作成"));
  EXPECT_EQ(std::filesystem::last_write_time(db_file), stamp);
  EXPECT_EQ(std::filesystem::file_size(db_file), size);
}

}  // namespace
