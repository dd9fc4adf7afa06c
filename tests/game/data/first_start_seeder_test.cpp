/*
 * Plays the game's first start from an empty data folder up to the title scene, and then the
 * starts that follow a finished, failed or killed one. Boot wires the seeder to a database in the
 * test's temporary folder and collects the scenes it loads; a second Boot on the same folder
 * stands for the next launch. The tests judge a run by what it leaves behind: table rows, the
 * CREATETABLE preference on disk and the captured log lines. The preference store is a
 * process-wide singleton, so a test that wants the saved state points it at the folder again
 * before reading.
 */
#include "game/data/first_start_seeder.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace game {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::PrefsInFolder;
using testing::Boot;
using testing::TempFolder;

// Data lines of a shipped sheet (every line after the header).
int64_t data_lines(const std::string& sheet) {
  // The cast comes before the subtraction, so a sheet without lines would give -1 and not a huge
  // unsigned number. A header with three rows gives 4 - 1 = 3.
  return int64_t(HttpCsvLoader::split_lines(testing::shipped_sheet(sheet)).size()) - 1;
}

class FirstStartTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so bundle_dir already has its folder when the
  // bundle is written there.
  FirstStartTest() : prefs(data.path()) { res.set_bundle(testing::shipped_bundle(bundle_dir.path())); }

  // What a new run reads: the preference file on disk.
  static std::string saved_pref(const fs::path& folder, const std::string& key) {
    // Side effect: the singleton stays on this folder for the rest of the test. The "(none)"
    // fallback tells a key that was never saved from one saved as "NO" or "OFF".
    engine::Prefs::instance().set_folder(folder);
    return engine::Prefs::instance().get_string(key, "(none)");
  }
  // Row counts alone would miss ids that went on counting after rows had been removed. With n rows
  // and ids from 1, a maximum of n leaves no room for gaps, so the PROGRESS check takes both.
  void expect_seeded_once(SqlDatabase& db) {
    EXPECT_EQ(db.count_rows<SaveDataSource>(), 20);
    EXPECT_EQ(db.count_rows<ObjectDataSource>(), data_lines("OBJECTDATA"));
    EXPECT_EQ(db.count_rows<ProgressDataSource>(), data_lines("PROGRESS"));
    EXPECT_EQ(db.query_ints("SELECT MAX(id) FROM ProgressDataSource"),
              (std::vector<int64_t>{data_lines("PROGRESS")}));
    EXPECT_EQ(db.query_text("PRAGMA integrity_check").value_or(""), "ok");
  }

  // Declaration order counts: prefs is constructed from data's path, so data has to stand before
  // it.
  TempFolder data, bundle_dir;
  PrefsInFolder prefs;
  MainResources res;
};

TEST_F(FirstStartTest, SeedsTheThreeSheetsInOrderAndThenLoadsTheTitle) {
  LogCapture log;
  Boot boot(data.path(), res);
  // No table can have -1 rows, so this value still standing at the end means that the hook never
  // ran.
  int64_t progress_rows_at_title = -1;
  // This takes the place of Boot's own hook, so it has to record the scene itself. Counting inside
  // the hook shows that the rows are already there when the title is asked for, not just after
  // run() returns.
  boot.seeder.load_scene = [&](const std::string& scene) {
    boot.loaded.push_back(scene);
    progress_rows_at_title = boot.db.count_rows<ProgressDataSource>();
  };
  boot.run();

  ASSERT_EQ(boot.loaded, std::vector<std::string>{"TitleScene"}) << log.all();
  EXPECT_EQ(progress_rows_at_title, data_lines("PROGRESS"));
  expect_seeded_once(boot.db);
  auto stages = boot.db.query_ints("SELECT stage FROM SaveDataSource ORDER BY id");
  ASSERT_EQ(stages.size(), 20u);
  EXPECT_EQ(stages.front(), 1);
  EXPECT_EQ(stages.back(), 20);
  EXPECT_EQ(boot.db.user_version(), FirstStartSeeder::kSeededVersion);

  // The boot's log lines, in order.
  const std::vector<std::string> expected = {
      "SaveDataSource Table 作成", "ObjectDataSource Table 作成", "ProgressDataSource Table 作成",
      "AssetBundle読み込完了",      "SyokaiSave",                  "isSavedatasource インサート終了",
      "isObjectdatasource インサート終了", "isProgressdatasource インサート終了"};
  auto lines = engine::log::captured();
  size_t at = 0;
  for (auto& want : expected) {
    // Each search starts at the line found last, which enforces the order while other log lines
    // may lie in between. The wanted texts all differ, so starting at that line and not after it
    // cannot match it twice.
    auto it = std::find(lines.begin() + long(at), lines.end(), want);
    ASSERT_NE(it, lines.end()) << "missing or out of order: " << want << "\n" << log.all();
    at = size_t(it - lines.begin());
  }

  EXPECT_EQ(saved_pref(data.path(), "CREATETABLE"), "YES");
  EXPECT_EQ(saved_pref(data.path(), "MUTESETTING"), "OFF");
}

TEST_F(FirstStartTest, ALaterStartLoadsTheTitleAtOnceWithoutTouchingTheDatabase) {
  {
    // The inner scope destroys the first boot, and with it the database object, before the file's
    // bytes and time are taken as the reference.
    Boot first(data.path(), res);
    first.run();
    ASSERT_EQ(first.loaded.size(), 1u);
  }
  const fs::path file = data.path() / "minamozaka.db";
  const std::string before = testing::read_file(file);
  const auto mtime = fs::last_write_time(file);

  // As in a new run, the preferences come from the file and not from what the first boot left in
  // memory.
  engine::Prefs::instance().set_folder(data.path());
  Boot second(data.path(), res);
  // Awake and Start are called one by one, without run(), so that the decision Awake makes from
  // the preference can be checked before Start acts on it.
  second.seeder.Awake();
  EXPECT_EQ(second.seeder.isSyokaikidouString, "NO");
  second.seeder.Start();
  EXPECT_EQ(second.loaded, std::vector<std::string>{"TitleScene"});
  EXPECT_FALSE(second.db.is_open());
  EXPECT_EQ(testing::read_file(file), before);
  // Equal bytes would not reveal a write that stored the same content again; the file time would.
  EXPECT_EQ(fs::last_write_time(file), mtime);
  EXPECT_FALSE(fs::exists(data.path() / "minamozaka.db-wal"));
}

TEST_F(FirstStartTest, WaitsForTheBundleLoggingEachPoll) {
  LogCapture log;
  MainResources loading;  // the bundle is not loaded yet
  // The seeder sees the bundle arrive later through this same object, so `loading` must outlive
  // the boot.
  Boot boot(data.path(), loading);
  boot.seeder.Awake();
  boot.seeder.Start();
  EXPECT_TRUE(boot.seeder.waiting_for_bundle());
  EXPECT_FALSE(boot.seeder.BundleWait());
  EXPECT_FALSE(boot.seeder.BundleWait());
  EXPECT_EQ(log.count("AssetBundle読み込みまだです"), 3u);  // the first check, then two polls
  // A frame that passes during the wait must not bring the title.
  boot.seeder.Update();
  EXPECT_TRUE(boot.loaded.empty());

  loading.set_bundle(testing::shipped_bundle(bundle_dir.path()));
  EXPECT_TRUE(boot.seeder.BundleWait());
  EXPECT_FALSE(boot.seeder.waiting_for_bundle());
  // The wait is over and the sheets can be read; one Update has to be enough to reach the title.
  boot.seeder.Update();
  EXPECT_EQ(boot.loaded, std::vector<std::string>{"TitleScene"});
  expect_seeded_once(boot.db);
}

TEST_F(FirstStartTest, AnUnknownCreateTableValueIsADamagedPreferenceFile) {
  LogCapture log;
  engine::Prefs::instance().set_string("CREATETABLE", "MAYBE");
  // "ON" is not the default. Finding "OFF" at the end shows that the whole file was dropped, not
  // just the key with the bad value.
  engine::Prefs::instance().set_string("MUTESETTING", "ON");
  ASSERT_TRUE(engine::Prefs::instance().save());
  Boot boot(data.path(), res);
  boot.run();
  // Set aside, defaults, and a first start that goes on to the title.
  EXPECT_TRUE(log.contains("\"CREATETABLE\" holds \"MAYBE\"")) << log.all();
  EXPECT_NE(testing::read_file(data.path() / "prefs.json.damaged").find("MAYBE"), std::string::npos);
  EXPECT_EQ(boot.seeder.isSyokaikidouString, "YES");
  EXPECT_EQ(boot.loaded, std::vector<std::string>{"TitleScene"});
  expect_seeded_once(boot.db);
  EXPECT_EQ(saved_pref(data.path(), "CREATETABLE"), "YES");
  EXPECT_EQ(saved_pref(data.path(), "MUTESETTING"), "OFF");
}

TEST_F(FirstStartTest, AMissingSheetSeedsNothingAndTheNextStartSucceeds) {
  TempFolder partial_dir;
  MainResources partial;
  // The first two sheets are good and the last one is absent, so the failure comes when there is
  // already work to undo.
  partial.set_bundle(testing::make_bundle(partial_dir.path(), {{"SAVEDATA", testing::shipped_sheet("SAVEDATA")},
                                                               {"OBJECTDATA", testing::shipped_sheet("OBJECTDATA")}}));
  {
    LogCapture log;
    Boot boot(data.path(), partial);
    boot.run();
    EXPECT_TRUE(boot.seeder.failed());
    EXPECT_TRUE(boot.loaded.empty());
    EXPECT_TRUE(log.contains("has no sheet PROGRESS")) << log.all();
    // Not even empty tables may remain: creating them is undone together with the inserts.
    EXPECT_FALSE(boot.db.table_exists("SaveDataSource"));
    EXPECT_FALSE(boot.db.table_exists("ObjectDataSource"));
  }
  // Anything but "YES" makes the next start seed again, so the exact value does not matter here.
  EXPECT_NE(saved_pref(data.path(), "CREATETABLE"), "YES");
  Boot again(data.path(), res);
  again.run();
  EXPECT_EQ(again.loaded, std::vector<std::string>{"TitleScene"});
  expect_seeded_once(again.db);
}

// A first start killed at a step, then the next start.
struct InterruptCase {
  // Has to equal the name the seeder passes to on_step. With a misspelt one the child would run to
  // its end and exit with 0, which the status check turns down.
  const char* step;
  bool abort;  // abort() rather than _exit()
};
// googletest prints the parameter of a failing case through this operator.
std::ostream& operator<<(std::ostream& os, const InterruptCase& c) {
  return os << c.step << (c.abort ? " (abort)" : " (_exit)");
}

class InterruptedFirstStart : public FirstStartTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedFirstStart, IsRepairedOnTheNextStartWithRowsExactlyOnce) {
  const auto c = GetParam();
  const std::string target = c.step;
  // The parent has opened no database yet. An SQLite connection must not be carried across a fork,
  // so each process opens its own afterwards.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child is the first start; it dies at the step, as a killed app would.
    rlimit no_core{0, 0};
    // abort() would otherwise be able to leave a core file behind for each such case.
    setrlimit(RLIMIT_CORE, &no_core);
    Boot boot(data.path(), res);
    boot.seeder.on_step = [&](std::string_view step) {
      if (step != target) return;
      if (c.abort) std::abort();
      // _exit runs no destructors: the database is not closed in order, and TempFolder's
      // destructor does not touch the folder the parent still needs. Code 3 sets this death apart
      // from the 0 below.
      _exit(3);
    };
    boot.run();
    _exit(0);  // never reached when the step is passed
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (c.abort) {
    // Proves that the child died at the step and in the intended way, not earlier from some other
    // fault.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "status " << status;
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status;
  }

  const bool committed = target == "Committed";
  // Holds after "Committed" too: the preference is written later than the commit, so the next
  // start must tell from the database itself that seeding is done.
  EXPECT_NE(saved_pref(data.path(), "CREATETABLE"), "YES");
  if (committed) {
    // Play since the commit must survive the repair: nothing may be seeded over it.
    SqlDatabase between(data.path());
    ASSERT_EQ(between.execute("UPDATE ObjectDataSource SET stat = ? WHERE id = ?", {"OPEN", 1}), 1);
  }

  LogCapture log;
  Boot next(data.path(), res);
  next.run();
  ASSERT_EQ(next.loaded, std::vector<std::string>{"TitleScene"}) << log.all();
  expect_seeded_once(next.db);
  // Row 1 has an empty stat in the sheet, so "OPEN" can only come from the update above, and "?"
  // would mean that no value was found.
  EXPECT_EQ(next.db.query_text("SELECT stat FROM ObjectDataSource WHERE id = 1").value_or("?"),
            committed ? "OPEN" : "");
  EXPECT_EQ(saved_pref(data.path(), "CREATETABLE"), "YES");
}

// The three Inserted steps lie before the commit and must leave nothing that counts; Committed
// lies after it and must keep its rows.
INSTANTIATE_TEST_SUITE_P(Steps, InterruptedFirstStart,
                         ::testing::Values(InterruptCase{"SaveDataSourceInserted", false},
                                           InterruptCase{"ObjectDataSourceInserted", true},
                                           InterruptCase{"ProgressDataSourceInserted", false},
                                           InterruptCase{"Committed", true}));

// The database a first start leaves, as the sqlite3 command reads it.
TEST_F(FirstStartTest, TheSqliteCommandReadsTheSchemaColumnForColumn) {
  {
    Boot boot(data.path(), res);
    boot.run();
    ASSERT_EQ(boot.loaded.size(), 1u);
  }
  // After "ok" comes one line per column as table|position|name|type|primary key, then the
  // indexes. "SaveDataSource|1|stage|INTEGER|0" is column 1, outside the key. An AUTOINCREMENT id
  // would add SQLite's own sqlite_sequence table to this list and fail the comparison.
  const std::string expected =
      "ok\n"
      "ObjectDataSource|0|id|INTEGER|1\nObjectDataSource|1|name_jp|TEXT|0\nObjectDataSource|2|name|TEXT|0\n"
      "ObjectDataSource|3|stat|TEXT|0\nObjectDataSource|4|section_data|TEXT|0\n"
      "ObjectDataSource|5|action_data|TEXT|0\nObjectDataSource|6|trigger_data|TEXT|0\n"
      "ProgressDataSource|0|id|INTEGER|1\nProgressDataSource|1|object_name|TEXT|0\n"
      "ProgressDataSource|2|clear_stat|TEXT|0\nProgressDataSource|3|is_hint|INTEGER|0\n"
      "ProgressDataSource|4|is_answer|INTEGER|0\nProgressDataSource|5|isclear|INTEGER|0\n"
      "ProgressDataSource|6|hint_no|INTEGER|0\nProgressDataSource|7|stage_no|INTEGER|0\n"
      "SaveDataSource|0|id|INTEGER|1\nSaveDataSource|1|stage|INTEGER|0\nSaveDataSource|2|stageclear_flg|INTEGER|0\n"
      "SaveDataSource|3|hint1_flg|INTEGER|0\nSaveDataSource|4|hint2_flg|INTEGER|0\n"
      "SaveDataSource|5|hint3_flg|INTEGER|0\nSaveDataSource|6|answer1_flg|INTEGER|0\n"
      "SaveDataSource|7|answer2_flg|INTEGER|0\nSaveDataSource|8|shortstory_flg|INTEGER|0\n"
      "SaveDataSource|9|minigame1_flg|INTEGER|0\nSaveDataSource|10|minigame2_flg|INTEGER|0\n"
      "SaveDataSource|11|minigame3_flg|INTEGER|0\nSaveDataSource|12|minigame4_flg|INTEGER|0\n"
      "index|ObjectDataSource_name|ObjectDataSource\nindex|ProgressDataSource_object_name|ProgressDataSource\n";
  const std::string sql =
      "PRAGMA integrity_check; "
      "SELECT m.name, p.cid, p.name, p.type, p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
      "WHERE m.type = 'table' ORDER BY m.name, p.cid; "
      "SELECT type, name, tbl_name FROM sqlite_master WHERE type <> 'table' ORDER BY name;";  // the two indexes only

  // In-process first, so the check holds where the command is missing.
  {
    SqlDatabase db(data.path());
    std::string got = db.query_text("PRAGMA integrity_check").value_or("") + "\n";
    const auto columns = db.query_rows("SELECT m.name, p.cid, p.name, p.type, p.pk FROM sqlite_master m, "
                                       "pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid");
    ASSERT_TRUE(columns);
    // Joins the cells just as the command does with its '|' separator, so one expected text serves
    // both checks.
    for (auto& r : *columns)
      got += r[0].as_text() + "|" + r[1].as_text() + "|" + r[2].as_text() + "|" + r[3].as_text() + "|" +
             r[4].as_text() + "\n";
    const auto others = db.query_rows("SELECT type, name, tbl_name FROM sqlite_master WHERE type <> 'table' ORDER BY name");
    ASSERT_TRUE(others);
    for (auto& r : *others) got += r[0].as_text() + "|" + r[1].as_text() + "|" + r[2].as_text() + "\n";
    EXPECT_EQ(got, expected);
  }

  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 command here";
  const fs::path out = data.path() / "sqlite3.out";
  // The SQL contains single quotes and "<>", so it goes in double quotes, where the shell leaves
  // both alone. Errors go to the same file, which the assertion below prints.
  const std::string cmd = "sqlite3 -batch -separator '|' '" + (data.path() / "minamozaka.db").string() + "' \"" +
                          sql + "\" > '" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << testing::read_file(out);
  EXPECT_EQ(testing::read_file(out), expected);
}

}  // namespace
}  // namespace game
