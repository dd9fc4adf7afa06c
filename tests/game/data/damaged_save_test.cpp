// A damaged save is noticed on the next start, set aside, and replaced by a fresh one that keeps
// the preferences and the stage-clear flags that could still be read; the title then tells the
// player (a notice, never a crash).
#include "game/data/first_start_seeder.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/save_health.hpp"

#include "engine/platform/prefs.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace game {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::PrefsInFolder;
using testing::Boot;
using testing::TempFolder;

// Lists the saves that were set aside, counting each set once by its main file and passing over
// the "-wal" and "-shm" files that belong to it. Directory order is unspecified, so a caller that
// compares the list must sort it.
std::vector<fs::path> damaged_sets(const fs::path& folder) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(folder)) {
    const auto n = e.path().filename().string();
    if (n.starts_with("minamozaka.db.damaged-") && !n.ends_with("-wal") && !n.ends_with("-shm")) out.push_back(e.path());
  }
  return out;
}

// Reads the whole file, lets the callback edit the bytes in memory and writes them back over the
// old content, so a change may also alter the length.
void overwrite(const fs::path& file, const std::function<void(std::string&)>& change) {
  std::string bytes = testing::read_file(file);
  change(bytes);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct DamageCase {
  const char* what;
  std::function<void(const fs::path& db)> damage;
  bool kept;                      // a damaged file is set aside
  std::vector<int> carried;       // stages still cleared in the fresh save
};
std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.what; }

class DamagedSave : public ::testing::TestWithParam<DamageCase> {
 protected:
  // The members are set up in the order they are declared, so data must stay before prefs, which
  // takes its path. In reverse, the resources go before the folder that holds their bundle.
  DamagedSave() : prefs(data.path()) { res.set_bundle(testing::shipped_bundle(bundle_dir.path())); }
  // The notice flag outlives the fixture; cleared here, it cannot make the next case's check pass
  // by itself.
  ~DamagedSave() override { set_save_reset_notice_pending(false); }
  TempFolder data, bundle_dir;
  PrefsInFolder prefs;
  MainResources res;
};

TEST_P(DamagedSave, IsSetAsideAndTheStartRecoversWithAPlayableStage) {
  const auto& c = GetParam();
  const fs::path file = data.path() / "minamozaka.db";
  {
    // A first, undisturbed start makes the save. Two stages are then marked as cleared and one
    // object as opened, so that the checks after the second start can tell carried data from fresh
    // data.
    Boot first(data.path(), res);
    first.run();
    ASSERT_EQ(first.loaded, std::vector<std::string>{"TitleScene"});
    ASSERT_EQ(first.db.execute("UPDATE SaveDataSource SET stageclear_flg = 1 WHERE stage IN (1, 2)"), 2);
    ASSERT_EQ(first.db.execute("UPDATE ObjectDataSource SET stat = 'OPEN' WHERE id = 1"), 1);
  }  // closed: the WAL is checkpointed into the file
  engine::Prefs::instance().set_string("OPENINGFLAG", "YES");
  ASSERT_TRUE(engine::Prefs::instance().save());
  c.damage(file);

  // Made only now, so that the messages searched below come from the second start and not from the
  // first.
  LogCapture log;
  engine::Prefs::instance().set_folder(data.path());
  Boot next(data.path(), res);
  next.run();
  EXPECT_EQ(next.loaded, std::vector<std::string>{"TitleScene"}) << log.all();
  EXPECT_TRUE(log.contains("is damaged")) << log.all();
  EXPECT_TRUE(save_reset_notice_pending());
  // Only a file that exists can be set aside; the "missing" case must recover without leaving one.
  EXPECT_EQ(damaged_sets(data.path()).size(), c.kept ? 1u : 0u);

  // A fresh, healthy save: every row once, untouched objects, the readable clear flags kept.
  EXPECT_TRUE(check_save_database(file).healthy) << check_save_database(file).problem;
  EXPECT_EQ(next.db.count_rows<SaveDataSource>(), 20);
  // The fallback "?" keeps a missing row apart from an empty state: only a row that exists and has
  // lost its "OPEN" passes.
  EXPECT_EQ(next.db.query_text("SELECT stat FROM ObjectDataSource WHERE id = 1").value_or("?"), "");
  std::vector<int> cleared;
  for (auto s : next.db.query_ints("SELECT stage FROM SaveDataSource WHERE stageclear_flg = 1 ORDER BY stage"))
    cleared.push_back(int(s));
  EXPECT_EQ(cleared, c.carried);
  // The stage can be played: its objects and checkpoints answer.
  QueryManager qm;
  qm.dbManager = &next.db;
  EXPECT_GT(qm.GetNoClearHintno(1), 0);
  // Writing a state and reading it back shows that the new tables take changes, not only that they
  // exist.
  qm.UpdObjectData("a_fan", "CHECK");
  EXPECT_EQ(qm.GetObjectData("a_fan"), "CHECK");
  // The preferences stay.
  engine::Prefs::instance().set_folder(data.path());
  EXPECT_EQ(engine::Prefs::instance().get_string("OPENINGFLAG"), "YES");
  EXPECT_EQ(engine::Prefs::instance().get_string("CREATETABLE"), "YES");
}

// Where the bytes themselves are spoiled, nothing can be read and no stage is carried over. The
// last case leaves a valid database that merely lacks two tables, so its clear flags for stages 1
// and 2 are still readable and must survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSave,
    ::testing::Values(
        DamageCase{"missing", [](const fs::path& f) { fs::remove(f); }, false, {}},
        DamageCase{"empty", [](const fs::path& f) { fs::resize_file(f, 0); }, true, {}},
        DamageCase{"zeros", [](const fs::path& f) { overwrite(f, [](std::string& b) { b.assign(b.size(), '\0'); }); },
                   true, {}},
        DamageCase{"truncated to one page", [](const fs::path& f) { fs::resize_file(f, 4096); }, true, {}},
        DamageCase{"header flipped",
                   [](const fs::path& f) { overwrite(f, [](std::string& b) { for (int i = 0; i < 16; ++i) b[size_t(i)] ^= 0x5A; }); },
                   true, {}},
        DamageCase{"a foreign file", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "<html>not a save</html>"; },
                   true, {}},
        DamageCase{"tables dropped",
                   [](const fs::path& f) {
                     // Goes out of scope at the end of the callback, which closes the database
                     // before the next start opens the same file.
                     SqlDatabase db(f.parent_path());
                     db.execute("DROP TABLE ObjectDataSource");
                     db.execute("DROP TABLE ProgressDataSource");
                   },
                   true, {1, 2}}));

TEST(DamagedSaves, OnlyTheNewestFewAreKept) {
  TempFolder data;
  const fs::path file = data.path() / "minamozaka.db";
  std::vector<fs::path> kept;
  // Five damaged saves with a limit of three: rounds 0 and 1 are pruned, and rounds 2, 3 and 4
  // remain. Each round writes the save anew, because the previous one has been moved away.
  for (int i = 0; i < 5; ++i) {
    std::ofstream(file) << "damaged " << i;
    std::ofstream(file.string() + "-wal") << "wal " << i;
    kept.push_back(set_aside_damaged_save(file, 3));
  }
  auto sets = damaged_sets(data.path());
  std::sort(sets.begin(), sets.end());
  ASSERT_EQ(sets.size(), 3u);
  // Comparing the sorted names with the order of creation also requires that the names sort by
  // age.
  EXPECT_EQ(sets, (std::vector<fs::path>{kept[2], kept[3], kept[4]}));
  EXPECT_EQ(testing::read_file(kept[4]), "damaged 4");
  EXPECT_EQ(testing::read_file(kept[4].string() + "-wal"), "wal 4");
  // Pruning has to take the companion file along, or old "-wal" files would pile up without their
  // save.
  EXPECT_FALSE(fs::exists(kept[0].string() + "-wal"));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace game
