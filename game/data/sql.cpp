/*
 * Runs SQL text with bound parameters on one SQLite connection that opens itself on first use.
 * Each query or change follows the same path: prepare fetches or compiles a cached statement and
 * binds the values, step advances it, and finish resets it for reuse. SQLite errors are logged and
 * turned into -1, false, an empty optional or an empty list. The cached statements belong to the
 * connection, so they have to be destroyed before it is.
 */
#include "game/data/sql.hpp"

#include "engine/core/log.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

namespace game {
namespace fs = std::filesystem;

namespace {
// When the cache holds this many statements, the next new one empties it completely; no use order
// is tracked.
constexpr size_t kCacheLimit = 64;
}

// Doubles lose their fraction, and text is read up to the first character that is not part of a
// number: "12abc" gives 12 and "abc" gives 0. NULL also gives 0.
int64_t SqlValue::as_int() const {
  return std::visit(
      [](auto& v) -> int64_t {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, int64_t>) return v;
        else if constexpr (std::is_same_v<V, double>) return int64_t(v);
        else if constexpr (std::is_same_v<V, std::string>) return std::strtoll(v.c_str(), nullptr, 10);
        else return 0;
      },
      v_);
}

std::string SqlValue::as_text() const {
  return std::visit(
      [](auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, int64_t>) return std::to_string(v);
        else if constexpr (std::is_same_v<V, double>) return fmt::format("{}", v);
        else if constexpr (std::is_same_v<V, std::string>) return v;
        else return {};
      },
      v_);
}

// Text is quoted so that a log line shows '5' and 5 as different values.
std::string SqlValue::describe() const {
  if (is_null()) return "NULL";
  if (auto* s = std::get_if<std::string>(&v_)) return "'" + *s + "'";
  return as_text();
}

std::string describe_params(const SqlParams& params) {
  std::string out = "[";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) out += ", ";
    out += params[i].describe();
  }
  return out + "]";
}

SqlDatabase::SqlDatabase(fs::path data_folder) : file_(std::move(data_folder) / std::string(kFileName)) {}

SqlDatabase::~SqlDatabase() { close(); }

// Can be called repeatedly: an open connection is kept, and a failed attempt is tried again on the
// next call.
bool SqlDatabase::open() {
  if (db_) return true;
  try {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    auto db = std::make_unique<SQLite::Database>(file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    db->setBusyTimeout(2000);
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=NORMAL");
    // The connection is stored only after the settings have succeeded, so db_ does not hold a
    // half-prepared one.
    db_ = std::move(db);
    open_failed_logged_ = false;
    engine::log::info("sql", "database {} opened", file_.string());
    return true;
  } catch (const std::exception& e) {
    // Log once per failure streak: every later statement would repeat the same line.
    if (!open_failed_logged_)
      engine::log::error("sql", "cannot open database {}: {}", file_.string(), e.what());
    open_failed_logged_ = true;
    db_.reset();
    return false;
  }
}

void SqlDatabase::close() {
  cache_.clear();  // statements must be finalised before the connection closes
  db_.reset();
}

void SqlDatabase::clear_statement_cache() { cache_.clear(); }

// The first column becomes the primary key, so it must be `id`. With type INTEGER, SQLite makes it
// an alias of the row id and fills it in when an insert leaves it out.
std::string SqlDatabase::create_table_sql(std::string_view table, const std::vector<ColumnSpec>& cols) {
  std::string sql = "CREATE TABLE IF NOT EXISTS \"";
  sql.append(table).append("\" (");
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) sql.append(", ");
    sql.append("\"").append(cols[i].name).append("\" ").append(cols[i].type);
    if (i == 0) sql.append(" PRIMARY KEY");
  }
  return sql.append(")");
}

bool SqlDatabase::exec_fixed(const std::string& sql) { return execute(sql) >= 0; }

// A failed query also gives false, so false does not prove that the table is absent.
bool SqlDatabase::table_exists(std::string_view table) {
  auto n = query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
  return n.value_or(0) > 0;
}

// Returns a statement ready to step, or null after logging why not. The cache owns it, so callers
// do not delete it, and the pointer dies when the cache is cleared. The key is the exact SQL text:
// a different space makes a separate entry.
SQLite::Statement* SqlDatabase::prepare(std::string_view sql, const SqlParams& params) {
  if (!open()) return nullptr;
  std::string key(sql);
  auto it = cache_.find(key);
  SQLite::Statement* st = nullptr;
  try {
    if (it == cache_.end()) {
      // This destroys every statement handed out earlier, so a caller must be done with one before
      // preparing the next.
      if (cache_.size() >= kCacheLimit) cache_.clear();
      auto made = std::make_unique<SQLite::Statement>(*db_, key);
      st = made.get();
      cache_.emplace(std::move(key), std::move(made));
    } else {
      st = it->second.get();
    }
  } catch (const std::exception& e) {
    engine::log::error("sql", "cannot prepare \"{}\": {}", sql, e.what());
    return nullptr;
  }
  // SQLite refuses to bind to a statement that is still partway through its rows, so the reset has
  // to come before the binding.
  st->tryReset();
  st->clearBindings();
  const int wanted = st->getBindParameterCount();
  // SQLite treats an unbound parameter as NULL, so without this test a call with too few values
  // would run and quietly match or store the wrong thing.
  if (wanted != int(params.size())) {
    engine::log::error("sql", "\"{}\" takes {} parameters, {} given {}", sql, wanted, params.size(),
                       describe_params(params));
    return nullptr;
  }
  try {
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers its parameters from 1, the vector from 0.
      const int idx = int(i) + 1;
      std::visit(
          [&](auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) st->bind(idx);
            else st->bind(idx, v);
          },
          params[i].get());
    }
  } catch (const std::exception& e) {
    engine::log::error("sql", "cannot bind {} to \"{}\": {}", describe_params(params), sql, e.what());
    st->clearBindings();
    return nullptr;
  }
  return st;
}

// Gives 1 for a row ready to read, 0 for the end and -1 for an error, which is logged here so that
// callers need not do it.
int SqlDatabase::step(SQLite::Statement& st, const SqlParams& params) {
  const int rc = st.tryExecuteStep();
  if (rc == SQLITE_ROW) return 1;
  if (rc == SQLITE_DONE) return 0;
  engine::log::error("sql", "\"{}\" {} failed: {}", st.getQuery(), describe_params(params),
                     db_->getErrorMsg());
  return -1;
}

// An unfinished SELECT keeps its read transaction open, so callers do this even after an error or
// when they need only one row. Clearing the bindings stops old values from reaching the next use.
void SqlDatabase::finish(SQLite::Statement& st) {
  st.tryReset();
  st.clearBindings();
}

std::vector<std::string_view> SqlDatabase::column_names(SQLite::Statement& st) {
  std::vector<std::string_view> out;
  const int n = st.getColumnCount();
  for (int i = 0; i < n; ++i) {
    const char* name = st.getColumnName(i);
    out.emplace_back(name ? name : "");
  }
  return out;
}

bool SqlDatabase::cell_is_null(SQLite::Statement& st, int col) {
  return st.isColumnNull(col);
}
int SqlDatabase::cell_int(SQLite::Statement& st, int col) {
  return st.getColumn(col).getInt();
}
std::string SqlDatabase::cell_text(SQLite::Statement& st, int col) {
  const SQLite::Column c = st.getColumn(col);
  const char* p = c.getText(nullptr);
  // The length comes from SQLite instead of a search for a zero byte, so text with a NUL inside is
  // kept whole. NULL becomes the empty string.
  return p ? std::string(p, size_t(c.getBytes())) : std::string();
}

// Steps to the end and discards any rows. The result is the row count of the latest INSERT, UPDATE
// or DELETE. Other statements leave that count as it was, so for them only the test for 0 or more
// has meaning.
int SqlDatabase::execute(std::string_view sql, const SqlParams& params) {
  SQLite::Statement* st = prepare(sql, params);
  if (!st) return -1;
  int r;
  while ((r = step(*st, params)) == 1) {
  }
  finish(*st);
  if (r < 0) return -1;
  return db_->getChanges();
}

// An empty list means the query ran and found nothing, while an empty optional means it failed. An
// error after some rows discards those rows too.
std::optional<std::vector<SqlRow>> SqlDatabase::query_rows(std::string_view sql, const SqlParams& params) {
  SQLite::Statement* st = prepare(sql, params);
  if (!st) return std::nullopt;
  std::vector<SqlRow> rows;
  const int ncol = st->getColumnCount();
  int r;
  while ((r = step(*st, params)) == 1) {
    SqlRow row;
    row.reserve(size_t(ncol));
    for (int c = 0; c < ncol; ++c) {
      const SQLite::Column col = st->getColumn(c);
      // Each cell keeps the type SQLite stored, which can differ between rows of one column.
      // Whatever is not an integer, float or NULL is read as text.
      if (col.isInteger()) row.emplace_back(int64_t(col.getInt64()));
      else if (col.isFloat()) row.emplace_back(col.getDouble());
      else if (col.isNull()) row.emplace_back(nullptr);
      else row.emplace_back(cell_text(*st, c));
    }
    rows.push_back(std::move(row));
  }
  finish(*st);
  if (r < 0) return std::nullopt;
  return rows;
}

// Reads only the first column of the first row. No row, a NULL cell and a failure all give an
// empty optional, so callers cannot tell them apart.
std::optional<int64_t> SqlDatabase::query_int(std::string_view sql, const SqlParams& params) {
  SQLite::Statement* st = prepare(sql, params);
  if (!st) return std::nullopt;
  std::optional<int64_t> out;
  if (step(*st, params) == 1 && st->getColumnCount() > 0 && !cell_is_null(*st, 0))
    out = st->getColumn(0).getInt64();
  finish(*st);
  return out;
}

std::optional<std::string> SqlDatabase::query_text(std::string_view sql, const SqlParams& params) {
  SQLite::Statement* st = prepare(sql, params);
  if (!st) return std::nullopt;
  std::optional<std::string> out;
  if (step(*st, params) == 1 && st->getColumnCount() > 0 && !cell_is_null(*st, 0))
    out = cell_text(*st, 0);
  finish(*st);
  return out;
}

// A NULL cell comes out as 0. A failure gives an empty list, just like a query without rows.
std::vector<int64_t> SqlDatabase::query_ints(std::string_view sql, const SqlParams& params) {
  std::vector<int64_t> out;
  SQLite::Statement* st = prepare(sql, params);
  if (!st) return out;
  int r;
  while ((r = step(*st, params)) == 1) out.push_back(st->getColumn(0).getInt64());
  finish(*st);
  if (r < 0) out.clear();
  return out;
}

// IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not halfway
// through the changes.
bool SqlDatabase::begin() { return execute("BEGIN IMMEDIATE") >= 0; }
bool SqlDatabase::commit() { return execute("COMMIT") >= 0; }
bool SqlDatabase::rollback() {
  // SQLite can end a transaction by itself after a serious error such as a full disk. A ROLLBACK
  // would then fail, so having nothing open counts as success.
  if (!in_transaction()) return true;
  return execute("ROLLBACK") >= 0;
}
// SQLite turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK, so 0 means a
// transaction is open.
bool SqlDatabase::in_transaction() const { return db_ && sqlite3_get_autocommit(db_->getHandle()) == 0; }

// A new database has version 0, and a failed read gives 0 as well.
int SqlDatabase::user_version() { return int(query_int("PRAGMA user_version").value_or(0)); }

bool SqlDatabase::set_user_version(int v) {
  // PRAGMA takes no parameters; the value is an integer of ours, never caller text.
  return execute("PRAGMA user_version = " + std::to_string(v)) >= 0;
}

}  // namespace game
