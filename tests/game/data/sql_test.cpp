/*
 * Exercises SqlDatabase on a real SQLite file in a temporary folder. Statements take their values
 * as bound parameters, execute returns the number of changed rows or -1, and query fills structs
 * by column name. Failures are reported through return values and the log, so most tests check a
 * result and then the captured message. The last test covers transactions.
 */
#include "game/data/sql.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

namespace game {
namespace {

using testing::LogCapture;
using testing::TempFolder;

TEST(SqlDatabase, OpensTheFileOnlyOnFirstUse) {
  TempFolder tmp;
  SqlDatabase db(tmp.path());
  EXPECT_EQ(db.file(), tmp.path() / "minamozaka.db");
  EXPECT_FALSE(db.is_open());
  EXPECT_FALSE(std::filesystem::exists(db.file()));
  EXPECT_TRUE(db.create_table<SaveDataSource>());
  EXPECT_TRUE(db.is_open());
  EXPECT_TRUE(std::filesystem::exists(db.file()));
}

TEST(SqlDatabase, QueryMapsColumnsByNameAndLeavesMissingOnesAtDefault) {
  TempFolder tmp;
  SqlDatabase db(tmp.path());
  ASSERT_TRUE(db.create_table<ProgressDataSource>());
  // The 1 returned is the number of rows inserted.
  ASSERT_EQ(db.execute("INSERT INTO ProgressDataSource (object_name, clear_stat, hint_no, stage_no) VALUES (?, ?, ?, ?)",
                       {"item_cable", "USED", 4, 1}),
            1);
  // Columns in another order, one renamed, most missing.
  auto rows = db.query<ProgressDataSource>(
      "SELECT stage_no, hint_no AS other, object_name, NULL AS clear_stat FROM ProgressDataSource");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].object_name, "item_cable");
  EXPECT_EQ(rows[0].stage_no, 1);
  EXPECT_EQ(rows[0].hint_no, 0);       // not in the result under its own name
  EXPECT_EQ(rows[0].clear_stat, "");   // NULL keeps the default
  // The stored row has an id, but the SELECT leaves it out, so the field keeps its default 0.
  EXPECT_EQ(rows[0].id, 0);
}

TEST(SqlDatabase, CallerTextIsBoundNeverRunAsSql) {
  TempFolder tmp;
  SqlDatabase db(tmp.path());
  ASSERT_TRUE(db.create_table<ObjectDataSource>());
  // Pasted into the statement, this text would close the string and drop the table. Bound as a
  // value, it is stored and found again character by character.
  const std::string evil = "x'); DROP TABLE ObjectDataSource; --";
  ASSERT_EQ(db.execute("INSERT INTO ObjectDataSource (name, stat) VALUES (?, ?)", {evil, "O'Neil \"q\""}), 1);
  EXPECT_TRUE(db.table_exists("ObjectDataSource"));
  auto rows = db.query<ObjectDataSource>("SELECT * FROM ObjectDataSource WHERE name = ?", {evil});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].stat, "O'Neil \"q\"");
  EXPECT_EQ(rows[0].id, 1);
}

TEST(SqlDatabase, FailuresAreLoggedAndReturnedAsValues) {
  TempFolder tmp;
  LogCapture log;
  SqlDatabase db(tmp.path());
  ASSERT_TRUE(db.create_table<SaveDataSource>());

  // -1 marks a failure, which keeps it apart from 0, a valid statement that changed no row.
  EXPECT_EQ(db.execute("INSERT INTO NoSuchTable VALUES (?)", {1}), -1);
  EXPECT_TRUE(log.contains("NoSuchTable"));

  // SQLite treats an unbound parameter as NULL, so running this with one value would compare stage
  // with NULL and quietly match nothing. The count is checked instead.
  EXPECT_EQ(db.execute("UPDATE SaveDataSource SET stage = ? WHERE stage = ?", {1}), -1);
  EXPECT_TRUE(log.contains("takes 2 parameters, 1 given"));

  EXPECT_TRUE(db.query<SaveDataSource>("SELECT * FROM Missing").empty());
  // No row gives an empty optional, so it cannot be mistaken for a stored 0.
  EXPECT_FALSE(db.query_int("SELECT stage FROM SaveDataSource").has_value());  // no row

  // The statement cache survives a failed statement: the same text works once it can.
  EXPECT_EQ(db.execute("INSERT INTO SaveDataSource (stage) VALUES (?)", {3}), 1);
  EXPECT_EQ(db.query_int("SELECT stage FROM SaveDataSource").value_or(0), 3);
}

TEST(SqlDatabase, AnUnopenableFileIsReportedOnce) {
  TempFolder tmp;
  LogCapture log;
  std::filesystem::create_directories(tmp.path() / "minamozaka.db");  // a folder where the file should be
  SqlDatabase db(tmp.path());
  EXPECT_FALSE(db.create_table<SaveDataSource>());
  // The second use fails as well, yet the message count below stays at 1.
  EXPECT_EQ(db.execute("SELECT 1"), -1);
  EXPECT_EQ(log.count("cannot open database"), 1u);
}

TEST(SqlDatabase, RollbackDiscardsEverythingSinceBegin) {
  TempFolder tmp;
  SqlDatabase db(tmp.path());
  ASSERT_TRUE(db.begin());
  EXPECT_TRUE(db.in_transaction());
  ASSERT_TRUE(db.create_table<SaveDataSource>());
  ASSERT_EQ(db.execute("INSERT INTO SaveDataSource (stage) VALUES (?)", {1}), 1);
  // SQLite keeps table creation and the user version inside the transaction like row changes, so
  // the rollback must undo all three and bring the version back to 0.
  ASSERT_TRUE(db.set_user_version(7));
  ASSERT_TRUE(db.rollback());
  EXPECT_FALSE(db.in_transaction());
  EXPECT_FALSE(db.table_exists("SaveDataSource"));
  EXPECT_EQ(db.user_version(), 0);
}

}  // namespace
}  // namespace game
