#pragma once
// The SQL access layer: one SQLite database file of the state tables, over SQLiteCpp, with a
// thin record mapping of our own. It creates the table of a record type from the record's
// description, runs statements with positional "?" parameters, and reads query results into
// records by column name (a record field whose column is not in the result keeps its default).
//
// Every value that comes from a caller goes in as a bound parameter; the only SQL text this
// layer writes itself is table and column names from the record descriptions.
//
// The file is `<data folder>/minamozaka.db` (kFileName). It is opened on first use, not when the
// object is made, so a scene that never touches the tables never touches the file. Journal mode
// is WAL with synchronous=NORMAL: a killed process loses at most the last committed statement,
// never consistency, and each autocommitted change costs no fsync.
//
// Failures are logged on the "sql" channel and reported as values (-1, an empty list, nullopt);
// nothing throws out of this class. Main thread only (one connection per object).
#include "game/data/records.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace game {

// One bound parameter or result cell: NULL, an integer, a real or a text.
class SqlValue {
 public:
  using Variant = std::variant<std::nullptr_t, int64_t, double, std::string>;

  SqlValue() : v_(nullptr) {}
  SqlValue(std::nullptr_t) : v_(nullptr) {}
  SqlValue(int i) : v_(int64_t{i}) {}
  SqlValue(int64_t i) : v_(i) {}
  SqlValue(double d) : v_(d) {}
  SqlValue(std::string s) : v_(std::move(s)) {}
  SqlValue(std::string_view s) : v_(std::string(s)) {}
  SqlValue(const char* s) : v_(std::string(s)) {}

  const Variant& get() const { return v_; }
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  // The value as an integer (text is read as SQLite reads it: leading digits, else 0).
  int64_t as_int() const;
  // The value as text (integers in decimal; NULL as the empty text).
  std::string as_text() const;
  // For log lines: texts quoted, NULL as NULL.
  std::string describe() const;

 private:
  Variant v_;
};

using SqlParams = std::vector<SqlValue>;
using SqlRow = std::vector<SqlValue>;

// "[a, 'b', 9]" for log lines.
std::string describe_params(const SqlParams& params);

class SqlDatabase {
 public:
  static constexpr std::string_view kFileName = "minamozaka.db";

  explicit SqlDatabase(std::filesystem::path data_folder);
  ~SqlDatabase();
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;

  const std::filesystem::path& file() const { return file_; }
  bool is_open() const { return db_ != nullptr; }
  // Opens (creating) the file now. False, with a log line naming the file, when it cannot.
  bool open();
  // Closes the connection; an open transaction is rolled back by SQLite.
  void close();

  // CREATE TABLE IF NOT EXISTS for the record type: its fields in order, `id` the INTEGER
  // PRIMARY KEY, integer fields INTEGER, text fields TEXT, nothing else.
  template <Record T>
  bool create_table() { return exec_fixed(create_table_sql(TableDesc<T>::name, columns_of<T>())); }
  template <Record T>
  bool drop_table() { return exec_fixed(std::string("DROP TABLE IF EXISTS \"") + std::string(TableDesc<T>::name) + "\""); }
  bool table_exists(std::string_view table);
  template <Record T>
  int64_t count_rows() {
    auto n = query_int(std::string("SELECT COUNT(*) FROM \"") + std::string(TableDesc<T>::name) + "\"");
    return n.value_or(-1);
  }

  // Runs one statement with its "?" parameters bound in order. Returns the number of rows it
  // changed, or -1 when it failed (logged with the statement and the parameters).
  int execute(std::string_view sql, const SqlParams& params = {});

  // Runs a query and maps each result column onto the record field of the same name.
  template <Record T>
  std::vector<T> query(std::string_view sql, const SqlParams& params = {});

  // Runs a query and returns its rows as values.
  std::optional<std::vector<SqlRow>> query_rows(std::string_view sql, const SqlParams& params = {});
  // The first column of the first row; nullopt when there is no row, the cell is NULL or the
  // query failed.
  std::optional<int64_t> query_int(std::string_view sql, const SqlParams& params = {});
  std::optional<std::string> query_text(std::string_view sql, const SqlParams& params = {});
  // The first column of every row, as integers.
  std::vector<int64_t> query_ints(std::string_view sql, const SqlParams& params = {});

  // Explicit transactions (BEGIN IMMEDIATE / COMMIT / ROLLBACK).
  bool begin();
  bool commit();
  bool rollback();
  bool in_transaction() const;

  // The database header's user_version (0 in a new file).
  int user_version();
  bool set_user_version(int v);

  // Drops the cached prepared statements (tests, and before closing).
  void clear_statement_cache();

 private:
  struct ColumnSpec {
    std::string_view name;
    std::string_view type;
  };
  template <Record T>
  static std::vector<ColumnSpec> columns_of() {
    std::vector<ColumnSpec> out;
    for (auto& f : TableDesc<T>::fields) out.push_back({f.name, f.sql_type()});
    return out;
  }
  static std::string create_table_sql(std::string_view table, const std::vector<ColumnSpec>& cols);
  bool exec_fixed(const std::string& sql);

  // Prepares (or takes from the cache) and binds a statement; nullptr on failure (logged).
  SQLite::Statement* prepare(std::string_view sql, const SqlParams& params);
  // Steps the statement once: 1 = a row, 0 = done, -1 = error (logged).
  int step(SQLite::Statement& st, const SqlParams& params);
  void finish(SQLite::Statement& st);
  // Result column names of a prepared statement.
  static std::vector<std::string_view> column_names(SQLite::Statement& st);
  static bool cell_is_null(SQLite::Statement& st, int col);
  static int cell_int(SQLite::Statement& st, int col);
  static std::string cell_text(SQLite::Statement& st, int col);

  std::filesystem::path file_;
  std::unique_ptr<SQLite::Database> db_;
  bool open_failed_logged_ = false;
  // Statement texts are the callers' fixed SQL (never data), so the cache stays small.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> cache_;
};

template <Record T>
std::vector<T> SqlDatabase::query(std::string_view sql, const SqlParams& params) {
  std::vector<T> out;
  SQLite::Statement* st = prepare(sql, params);
  if (!st) return out;
  // Map each result column to a field once per query; with duplicate names (a join) the first
  // column of that name wins.
  const auto names = column_names(*st);
  constexpr auto& fields = TableDesc<T>::fields;
  std::vector<int> field_of(names.size(), -1);
  std::vector<bool> taken(fields.size(), false);
  for (size_t c = 0; c < names.size(); ++c)
    for (size_t f = 0; f < fields.size(); ++f)
      if (!taken[f] && fields[f].name == names[c]) {
        field_of[c] = int(f);
        taken[f] = true;
        break;
      }
  for (;;) {
    const int r = step(*st, params);
    if (r < 0) {
      out.clear();
      break;
    }
    if (r == 0) break;
    T rec{};
    for (size_t c = 0; c < names.size(); ++c) {
      if (field_of[c] < 0 || cell_is_null(*st, int(c))) continue;
      const auto& f = fields[size_t(field_of[c])];
      if (f.int_member) rec.*(f.int_member) = cell_int(*st, int(c));
      else rec.*(f.text_member) = cell_text(*st, int(c));
    }
    out.push_back(std::move(rec));
  }
  finish(*st);
  return out;
}

}  // namespace game
