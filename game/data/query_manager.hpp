#pragma once
// QueryManager: the only way the game reads and changes the state tables. Every operation runs
// its statements at once on the caller's thread (the main thread) and returns plain values or
// records; nothing is cached, so every read sees the latest write. Values from callers (object
// names, state words, stage and hint numbers) are always bound; a hint or answer flag chosen by
// number is picked from the fixed column names.
//
// Two rules of play live here:
// - UpdObjectData(name, state) sets the object's state and passes its first open checkpoint
//   (the lowest id with isclear 9), whatever the state word is; both in one atomic step.
// - GetNoClearHintno(stage) gives the hint number of the stage's current checkpoint: the first
//   (lowest id) checkpoint that is neither passed nor already satisfied by its object's state;
//   0 when there is none.
// The stage reset (UpdObjectDataReset) empties every state and reopens every checkpoint, and
// keeps the hint and answer unlocks and every stage row.
//
// Missing rows: GetObjectData gives the empty text, the per-stage integer reads give 0 (never a
// flag value), GetProgressHint / GetProgressAnswer give 9. Failures are logged by the SQL layer
// and answered the same way.
#include "game/data/records.hpp"
#include "game/data/sql.hpp"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game {

class QueryManager {
 public:
  QueryManager() = default;
  explicit QueryManager(SqlDatabase* db) : dbManager(db) {}

  // The scene's SQL access layer.
  SqlDatabase* dbManager = nullptr;

  // Object states.
  std::string GetObjectData(const std::string& name);
  std::optional<ObjectDataSource> GetObjectDataSource(const std::string& name);
  std::vector<ObjectDataSource> GetObjectWithSection(const std::string& section);
  std::vector<ObjectDataSource> GetObjectWithNone();
  void UpdObjectData(const std::string& name, const std::string& state);
  void UpdObjectDataWithoutProgress(const std::string& name, const std::string& state);
  void UpdObjectDataReset();
  std::vector<ObjectDataSource> GetObjectWithAction(const std::string& action);
  std::map<std::string, std::string> GetObjectDataAll();

  // Checkpoints and hints.
  int GetNoClearHintno(int stage);
  int GetProgressHint(int hint_no);
  int GetProgressAnswer(int hint_no);
  void UpdProgressHint(int hint_no);
  void UpdProgressAnswer(int hint_no);
  void UpdProgressDataClearReset();

  // Stage rows.
  int GetStageClearFlg(int stage);
  void SetStageClearFlg(int stage);
  std::array<int, 20> GetAllStageClearFlg();
  std::array<int, 3> GetHintFlg(int stage);
  std::array<int, 2> GetAnswerFlg(int stage);
  int GetShortStoryFlg(int stage);
  void SetHintFlg(int stage, int index);
  void SetAnserFlg(int stage, int index);
  void SethortStoryFlg(int stage);

  // In a trigger_data text every "@" becomes "," and then every pair of double quotes one quote.
  static std::string unescape_trigger(std::string text);

 private:
  SqlDatabase* db();
  std::vector<ObjectDataSource> objects_where(const char* sql, const std::string& value);
};

}  // namespace game
