/*
 * Decides whether the save database can be used and moves a bad one out of the way. The check runs
 * from cheap to specific: the file exists, SQLite finds its pages sound, the three tables have
 * their columns, and stage rows are present. The first failure ends it with a reason in `problem`.
 * Salvage has to run before the set-aside, because it reads the file under its usual name. The
 * pending notice is a process-wide flag that lives only in memory.
 */
#include "game/data/save_health.hpp"

#include "engine/core/log.hpp"
#include "game/data/records.hpp"
#include "game/data/sql.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

namespace game {
namespace fs = std::filesystem;

namespace {
constexpr auto kCh = engine::log::ch::sql;

template <Record T>
std::string missing_column(SQLite::Database& db) {
  std::set<std::string> have;
  SQLite::Statement st(db, "SELECT name FROM pragma_table_info(?)");
  st.bind(1, std::string(TableDesc<T>::name));
  while (st.executeStep()) have.insert(st.getColumn(0).getString());
  if (have.empty()) return "the table " + std::string(TableDesc<T>::name) + " is missing";
  for (auto& f : TableDesc<T>::fields)
    if (!have.count(std::string(f.name)))
      return "the table " + std::string(TableDesc<T>::name) + " lacks the column " + std::string(f.name);
  return {};
}

bool g_notice_pending = false;
}  // namespace

// execute gives -1 on failure and 0 or more otherwise, so an index that already exists counts as
// success. If the first statement fails, the second is not run.
bool ensure_state_indexes(SqlDatabase& db) {
  return db.execute("CREATE INDEX IF NOT EXISTS ObjectDataSource_name ON ObjectDataSource (name)") >= 0 &&
         db.execute("CREATE INDEX IF NOT EXISTS ProgressDataSource_object_name ON ProgressDataSource (object_name)") >= 0;
}

SaveHealth check_save_database(const fs::path& file) {
  SaveHealth h;
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    h.problem = "the file is missing";
    return h;
  }
  try {
    // Opened for writing because the index step at the end may have to create something.
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(2000);
    std::string result;
    {
      // A sound file gives the single row "ok"; otherwise each row is one problem. No further row
      // is added once the text has reached 200 bytes, which keeps the log line short.
      SQLite::Statement st(db, "PRAGMA quick_check");
      while (st.executeStep()) {
        const std::string line = st.getColumn(0).getString();
        if (line != "ok" && result.size() < 200) result += (result.empty() ? "" : "; ") + line;
      }
    }
    if (!result.empty()) {
      h.problem = "quick_check: " + result;
      return h;
    }
    // Set before the table checks, so a sound file that only lacks tables, columns or rows ends as
    // readable but not healthy.
    h.readable = true;
    // All three tables are examined before the loop starts; the first non-empty reason is the one
    // reported.
    for (auto why : {missing_column<SaveDataSource>(db), missing_column<ObjectDataSource>(db),
                     missing_column<ProgressDataSource>(db)})
      if (!why.empty()) {
        h.problem = why;
        return h;
      }
    // The stage rows must all read: the title and the stage select read them on every start.
    SQLite::Statement st(db, "SELECT COUNT(*) FROM SaveDataSource");
    if (!st.executeStep() || st.getColumn(0).getInt() <= 0) {
      h.problem = "the table SaveDataSource has no rows";
      return h;
    }
    // A save made before the indexes existed gets them now (nothing is written when it has them).
    SQLite::Statement idx(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                              "('ObjectDataSource_name', 'ProgressDataSource_object_name')");
    if (idx.executeStep() && idx.getColumn(0).getInt() < 2) {
      db.exec("CREATE INDEX IF NOT EXISTS ObjectDataSource_name ON ObjectDataSource (name)");
      db.exec("CREATE INDEX IF NOT EXISTS ProgressDataSource_object_name ON ProgressDataSource (object_name)");
    }
  } catch (const std::exception& e) {
    h.problem = e.what();
    return h;
  }
  h.healthy = true;
  return h;
}

// Opens read-only, so the damaged file is not changed. If reading breaks off midway, the stages
// already collected are still returned.
std::vector<int> salvage_cleared_stages(const fs::path& file) {
  std::vector<int> out;
  try {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, "SELECT DISTINCT stage FROM SaveDataSource WHERE stageclear_flg = 1 ORDER BY stage");
    while (st.executeStep()) out.push_back(st.getColumn(0).getInt());
  } catch (const std::exception& e) {
    engine::log::info(kCh, "no stage-clear flags could be read from the damaged save: {}", e.what());
  }
  return out;
}

fs::path set_aside_damaged_save(const fs::path& file, size_t keep) {
  std::error_code ec;
  // UTC time to the microsecond: names sort as the sets were made.
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // Keeps only the part below one second. It is padded to six digits, so 7 milliseconds becomes
  // ".007000" and text order matches time order.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[48];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::snprintf(stamp + n, sizeof stamp - n, ".%06lld", static_cast<long long>(micros));
  const std::string base = file.filename().string() + ".damaged-";
  fs::path target = file.parent_path() / (base + stamp);
  // A name already taken gets "-2", then "-3" and so on, so an earlier set is not overwritten.
  for (int k = 2; fs::exists(target, ec); ++k) target = file.parent_path() / (base + stamp + "-" + std::to_string(k));

  fs::path moved;
  if (fs::exists(file, ec)) {
    fs::rename(file, target, ec);
    if (ec) {
      // A file that cannot move must still not be used again: remove it.
      engine::log::error(kCh, "cannot set the damaged save {} aside ({}); it is removed", file.string(), ec.message());
      fs::remove(file, ec);
    } else {
      moved = target;
    }
  }
  // The side files must leave with the database, since SQLite could take a leftover -wal for the
  // log of a new file with the same name. One that cannot be moved is deleted.
  for (const char* side : {"-wal", "-shm"}) {
    const fs::path f = file.string() + side;
    if (!fs::exists(f, ec)) continue;
    if (!moved.empty()) fs::rename(f, moved.string() + side, ec);
    if (moved.empty() || ec) fs::remove(f, ec);
  }

  // Keep the newest sets; the time stamp in the name sorts them.
  std::vector<fs::path> sets;
  for (auto& e : fs::directory_iterator(file.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    // Counts a set by its main file only; the side files are removed along with it below.
    if (n.starts_with(base) && !n.ends_with("-wal") && !n.ends_with("-shm")) sets.push_back(e.path());
  }
  std::sort(sets.begin(), sets.end());
  // The set just made is counted too. With `keep` 3 and four sets, the first in sorted order goes.
  while (sets.size() > keep) {
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(sets.front().string() + side, ec);
    sets.erase(sets.begin());
  }
  return moved;
}

bool save_reset_notice_pending() { return g_notice_pending; }
void set_save_reset_notice_pending(bool on) { g_notice_pending = on; }

}  // namespace game
