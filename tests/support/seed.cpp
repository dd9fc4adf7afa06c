/*
 * Creates the three state tables in the data folder, then fills each from its CSV sheet through
 * the game's own loader. The tables come first because the loader inserts into them by name.
 */
#include "support/seed.hpp"

#include "game/data/http_csv_loader.hpp"
#include "game/data/sql.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace testing_support {

void seed_save(const std::filesystem::path& data_dir, const std::filesystem::path& sheets) {
  game::SqlDatabase db(data_dir);
  ASSERT_TRUE(db.create_table<game::SaveDataSource>());
  ASSERT_TRUE(db.create_table<game::ObjectDataSource>());
  ASSERT_TRUE(db.create_table<game::ProgressDataSource>());
  game::HttpCsvLoader loader(&db);
  for (auto [sheet, table] : {std::pair{"SAVEDATA", "SaveDataSource"}, std::pair{"OBJECTDATA", "ObjectDataSource"},
                              std::pair{"PROGRESS", "ProgressDataSource"}}) {
    std::ifstream in(sheets / (std::string(sheet) + ".csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A sheet that cannot be opened leaves the text empty and is caught here too.
    ASSERT_GT(loader.ViewCSV(text.str(), table).inserted, 0) << sheet;
  }
}

}  // namespace testing_support
