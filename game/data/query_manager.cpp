/*
 * Reads and writes the player's progress in the object, checkpoint and stage tables through the
 * SqlDatabase in dbManager. Values are bound as parameters, never pasted into the SQL. Without a
 * database, getters return an empty, zero or not-yet result and setters do nothing. UpdObjectData
 * ties the tables together: a change of an object's state also passes its next checkpoint, and
 * GetNoClearHintno later compares both tables to find the hint to offer.
 */
#include "game/data/query_manager.hpp"

#include "engine/core/log.hpp"

namespace game {

namespace {
constexpr const char* kCh = "sql";

// Works from left to right and does not rescan its own output. The text in from must not be empty:
// it would match at once and i would never advance. Near the end substr returns a shorter piece,
// which cannot equal from.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s.substr(i, from.size()) == from) {
      out.append(to);
      i += from.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// The hint and answer flag columns, chosen by number from fixed statements.
const char* set_hint_sql(int index) {
  // SQL cannot bind a column name as a parameter, so the number picks a whole statement; nullptr
  // tells the caller that no column has this number.
  switch (index) {
    case 1: return "UPDATE SaveDataSource SET hint1_flg = ? WHERE stage = ?";
    case 2: return "UPDATE SaveDataSource SET hint2_flg = ? WHERE stage = ?";
    case 3: return "UPDATE SaveDataSource SET hint3_flg = ? WHERE stage = ?";
    default: return nullptr;
  }
}
const char* set_answer_sql(int index) {
  switch (index) {
    case 1: return "UPDATE SaveDataSource SET answer1_flg = ? WHERE stage = ?";
    case 2: return "UPDATE SaveDataSource SET answer2_flg = ? WHERE stage = ?";
    default: return nullptr;
  }
}

std::string logged(std::string_view sql, const SqlParams& params) {
  return std::string(sql) + " " + describe_params(params);
}
}  // namespace

SqlDatabase* QueryManager::db() {
  if (!dbManager) engine::log::error(kCh, "QueryManager has no database (dbManager is not set)");
  return dbManager;
}

// Stored text writes a comma as @ and a quote as two quotes: x@""y"" becomes x,"y". An @ can
// therefore not come through as itself.
std::string QueryManager::unescape_trigger(std::string text) {
  return replace_all(replace_all(text, "@", ","), "\"\"", "\"");
}

// ---- object states ----

std::string QueryManager::GetObjectData(const std::string& name) {
  auto* d = db();
  if (!d) return {};
  static constexpr const char* sql = "SELECT stat FROM ObjectDataSource WHERE name = ? ORDER BY id LIMIT 1";
  const SqlParams params{name};
  auto value = d->query_text(sql, params);
  engine::log::info(kCh, "GetObjectData === {} {}", logged(sql, params), value ? *value : "(no row)");
  return value.value_or("");
}

std::optional<ObjectDataSource> QueryManager::GetObjectDataSource(const std::string& name) {
  auto* d = db();
  if (!d) return std::nullopt;
  auto rows = d->query<ObjectDataSource>("SELECT * FROM ObjectDataSource WHERE name = ? ORDER BY id LIMIT 1", {name});
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// The statement must have one placeholder, which takes value. trigger_data is returned already
// unescaped, whereas GetObjectDataSource and GetObjectWithNone return it as stored.
std::vector<ObjectDataSource> QueryManager::objects_where(const char* sql, const std::string& value) {
  auto* d = db();
  if (!d) return {};
  auto rows = d->query<ObjectDataSource>(sql, {value});
  for (auto& r : rows) r.trigger_data = unescape_trigger(std::move(r.trigger_data));
  return rows;
}

std::vector<ObjectDataSource> QueryManager::GetObjectWithSection(const std::string& section) {
  return objects_where("SELECT * FROM ObjectDataSource WHERE section_data = ? ORDER BY id", section);
}

std::vector<ObjectDataSource> QueryManager::GetObjectWithAction(const std::string& action) {
  return objects_where("SELECT * FROM ObjectDataSource WHERE action_data = ? ORDER BY id", action);
}

std::vector<ObjectDataSource> QueryManager::GetObjectWithNone() {
  auto* d = db();
  if (!d) return {};
  return d->query<ObjectDataSource>("SELECT * FROM ObjectDataSource");
}

std::map<std::string, std::string> QueryManager::GetObjectDataAll() {
  std::map<std::string, std::string> out;
  auto* d = db();
  if (!d) return out;
  for (auto& r : d->query<ObjectDataSource>("SELECT name,stat FROM ObjectDataSource")) {
    // emplace leaves an existing key alone, so a repeated name keeps the state met first; without
    // ORDER BY that is whichever row the database returns first.
    if (!out.emplace(r.name, r.stat).second)
      engine::log::warn(kCh, "GetObjectDataAll: object {} has more than one row; the first one counts", r.name);
  }
  return out;
}

// Sets the object's state and passes at most one of its open checkpoints, the one with the lowest
// id. With checkpoints 4 and 9 open, the first call marks 4 and the next marks 9, whatever the new
// state is, since clear_stat is not compared here.
void QueryManager::UpdObjectData(const std::string& name, const std::string& state) {
  auto* d = db();
  if (!d) return;
  static constexpr const char* upd1 = "UPDATE ObjectDataSource SET stat = ? WHERE name = ?";
  static constexpr const char* select2 =
      "SELECT id FROM ProgressDataSource WHERE object_name = ? AND isclear = ? ORDER BY id ASC";
  static constexpr const char* upd3 = "UPDATE ProgressDataSource SET isclear = ? WHERE object_name = ? AND id = ?";

  // The state and its checkpoint change together: a crash between them would leave the
  // checkpoint open and make the object's next change pass it instead of the one after.
  const bool atomic = d->execute("SAVEPOINT UpdObjectData") >= 0;
  bool ok = true;

  const SqlParams p1{state, name};
  engine::log::info(kCh, "**** UPD1 **** = {}  value == {}", logged(upd1, p1), state);
  ok = d->execute(upd1, p1) >= 0;

  if (ok) {
    const SqlParams p2{name, kFlagNotYet};
    engine::log::info(kCh, "**** SELECT2 **** = {}", logged(select2, p2));
    auto ids = d->query_rows(select2, p2);
    // No value means the query failed, which undoes the state change; an empty list only means
    // that the object has no open checkpoint, and the new state stands.
    ok = ids.has_value();
    if (ok && !ids->empty()) {
      const SqlParams p3{kFlagDone, name, ids->front().front().as_int()};
      engine::log::info(kCh, "**** UPD3 **** = {}", logged(upd3, p3));
      ok = d->execute(upd3, p3) >= 0;
    }
  }
  // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE is needed on both paths.
  // Savepoints nest, so a transaction the caller already has open stays open.
  if (atomic) {
    if (!ok) d->execute("ROLLBACK TO UpdObjectData");
    d->execute("RELEASE UpdObjectData");
  }
}

// Leaves isclear alone, so a checkpoint of this object stays open even when the new state equals
// its clear_stat.
void QueryManager::UpdObjectDataWithoutProgress(const std::string& name, const std::string& state) {
  if (auto* d = db()) d->execute("UPDATE ObjectDataSource SET stat = ? WHERE name = ?", {state, name});
}

void QueryManager::UpdObjectDataReset() {
  auto* d = db();
  if (!d) return;
  // Objects and checkpoints are reset together or not at all: a kill between the two would leave
  // untouched objects whose checkpoints still read as passed. (Inside a caller's transaction the
  // two statements simply join it.)
  const bool own = !d->in_transaction() && d->begin();
  const bool objects = d->execute("UPDATE ObjectDataSource SET stat = ?", {""}) >= 0;
  engine::log::info(kCh, "UpdObjectDataReset");
  const bool progress = objects && d->execute("UPDATE ProgressDataSource SET isclear = ?", {kFlagNotYet}) >= 0;
  engine::log::info(kCh, "UpdProgressDataClearReset");
  // Inside a caller's transaction, ending it is the caller's decision. own is also false when
  // begin() failed, and then there is nothing to end.
  if (!own) return;
  if (objects && progress) d->commit();
  else d->rollback();
}

// ---- checkpoints and hints ----

int QueryManager::GetNoClearHintno(int stage) {
  auto* d = db();
  if (!d) return 0;
  static constexpr const char* sql =
      "SELECT ProgressDataSource.hint_no AS hint_no FROM ObjectDataSource "
      "INNER JOIN ProgressDataSource ON ObjectDataSource.name = ProgressDataSource.object_name "
      "WHERE ProgressDataSource.clear_stat <> ObjectDataSource.stat AND ProgressDataSource.isclear = ? "
      "AND ProgressDataSource.stage_no = ? ORDER BY ProgressDataSource.id ASC LIMIT 1";
  // Picks the stage's first checkpoint, by id, that is still open and whose object is not at
  // clear_stat. If checkpoints 3 and 5 are open but the object of 3 already has its clear_stat,
  // the hint of 5 is returned. A checkpoint whose object has no row drops out of the join. The
  // result is 0 when none is left.
  const SqlParams params{kFlagNotYet, stage};
  engine::log::info(kCh, "GetNoClearProgressid sql === {}", logged(sql, params));
  return int(d->query_int(sql, params).value_or(0));
}

// A hint_no without a row reads the same as a hint not yet marked. If several rows share a number,
// this reads the lowest id, while UpdProgressHint marks them all.
int QueryManager::GetProgressHint(int hint_no) {
  auto* d = db();
  if (!d) return kFlagNotYet;
  return int(d->query_int("SELECT is_hint FROM ProgressDataSource WHERE hint_no = ? ORDER BY id LIMIT 1", {hint_no})
                 .value_or(kFlagNotYet));
}

int QueryManager::GetProgressAnswer(int hint_no) {
  auto* d = db();
  if (!d) return kFlagNotYet;
  return int(d->query_int("SELECT is_answer FROM ProgressDataSource WHERE hint_no = ? ORDER BY id LIMIT 1", {hint_no})
                 .value_or(kFlagNotYet));
}

void QueryManager::UpdProgressHint(int hint_no) {
  auto* d = db();
  if (!d) return;
  static constexpr const char* sql = "UPDATE ProgressDataSource SET is_hint = ? WHERE hint_no = ?";
  const SqlParams params{kFlagDone, hint_no};
  engine::log::info(kCh, "UpdProgressHint query === {}", logged(sql, params));
  d->execute(sql, params);
}

void QueryManager::UpdProgressAnswer(int hint_no) {
  auto* d = db();
  if (!d) return;
  static constexpr const char* sql = "UPDATE ProgressDataSource SET is_answer = ? WHERE hint_no = ?";
  const SqlParams params{kFlagDone, hint_no};
  engine::log::info(kCh, "UpdProgressAnswer query === {}", logged(sql, params));
  d->execute(sql, params);
}

// Resets isclear only; is_hint and is_answer keep their values, so hints already marked stay
// marked.
void QueryManager::UpdProgressDataClearReset() {
  auto* d = db();
  if (!d) return;
  d->execute("UPDATE ProgressDataSource SET isclear = ?", {kFlagNotYet});
  engine::log::info(kCh, "UpdProgressDataClearReset");
}

// ---- stage rows ----

int QueryManager::GetStageClearFlg(int stage) {
  auto* d = db();
  if (!d) return 0;
  return int(d->query_int("SELECT stageclear_flg FROM SaveDataSource WHERE stage = ? ORDER BY id LIMIT 1", {stage})
                 .value_or(0));
}

void QueryManager::SetStageClearFlg(int stage) {
  if (auto* d = db()) d->execute("UPDATE SaveDataSource SET stageclear_flg = ? WHERE stage = ?", {kFlagDone, stage});
}

std::array<int, 20> QueryManager::GetAllStageClearFlg() {
  std::array<int, 20> out{};
  auto* d = db();
  if (!d) return out;
  const auto flags = d->query_ints("SELECT stageclear_flg FROM SaveDataSource ORDER BY id");
  if (flags.size() < out.size())
    engine::log::error(kCh, "GetAllStageClearFlg: SaveDataSource has {} rows, 20 are expected; the rest read 0",
                       flags.size());
  // The index is the row's place in id order, not its stage value: out[0] is the row with the
  // lowest id. Rows after the twentieth are ignored, and missing ones leave 0.
  for (size_t k = 0; k < out.size() && k < flags.size(); ++k) out[k] = int(flags[k]);
  return out;
}

std::array<int, 3> QueryManager::GetHintFlg(int stage) {
  auto* d = db();
  if (!d) return {};
  auto rows = d->query<SaveDataSource>("SELECT * FROM SaveDataSource WHERE stage = ? ORDER BY id LIMIT 1", {stage});
  if (rows.empty()) return {};
  return {rows[0].hint1_flg, rows[0].hint2_flg, rows[0].hint3_flg};
}

std::array<int, 2> QueryManager::GetAnswerFlg(int stage) {
  auto* d = db();
  if (!d) return {};
  auto rows = d->query<SaveDataSource>("SELECT * FROM SaveDataSource WHERE stage = ? ORDER BY id LIMIT 1", {stage});
  if (rows.empty()) return {};
  return {rows[0].answer1_flg, rows[0].answer2_flg};
}

int QueryManager::GetShortStoryFlg(int stage) {
  auto* d = db();
  if (!d) return 0;
  return int(d->query_int("SELECT shortstory_flg FROM SaveDataSource WHERE stage = ? ORDER BY id LIMIT 1", {stage})
                 .value_or(0));
}

// index counts from 1, unlike the array from GetHintFlg: SetHintFlg(4, 1) sets the column that
// GetHintFlg(4)[0] reads.
void QueryManager::SetHintFlg(int stage, int index) {
  auto* d = db();
  if (!d) return;
  const char* sql = set_hint_sql(index);
  if (!sql) {
    engine::log::error(kCh, "SetHintFlg: hint index {} is not 1, 2 or 3; nothing set", index);
    return;
  }
  const SqlParams params{kFlagDone, stage};
  engine::log::info(kCh, "SetHintFlg === {}", logged(sql, params));
  d->execute(sql, params);
}

void QueryManager::SetAnserFlg(int stage, int index) {
  auto* d = db();
  if (!d) return;
  const char* sql = set_answer_sql(index);
  if (!sql) {
    engine::log::error(kCh, "SetAnserFlg: answer index {} is not 1 or 2; nothing set", index);
    return;
  }
  const SqlParams params{kFlagDone, stage};
  engine::log::info(kCh, "SetAnserFlg === {}", logged(sql, params));
  d->execute(sql, params);
}

// Like the other stage setters, this only updates: a stage without a row stays without one.
void QueryManager::SethortStoryFlg(int stage) {
  if (auto* d = db()) d->execute("UPDATE SaveDataSource SET shortstory_flg = ? WHERE stage = ?", {kFlagDone, stage});
}

}  // namespace game
