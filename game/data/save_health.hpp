#pragma once
// The save file's health, checked on every start before the title: a database that is missing,
// not a database, damaged (SQLite's quick_check) or without the three state tables is set aside
// as "minamozaka.db.damaged-<time>" (its -wal and -shm files beside it; the newest few sets are
// kept), and the first start seeds a fresh one. Before it is set aside, the stage-clear flags
// that SQLite can still read are salvaged so the fresh save carries them over.
//
// Main thread; the file must not be open elsewhere in this process while it is set aside.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace game {

class SqlDatabase;

// The indexes the per-object queries use: ObjectDataSource(name) and
// ProgressDataSource(object_name). Made with the tables and, for saves made before them, on the
// first healthy start (check_save_database adds them when missing). The tables' columns stay as they are.
bool ensure_state_indexes(SqlDatabase& db);

struct SaveHealth {
  bool healthy = false;
  // SQLite could open and check the file; only tables, columns or rows are missing (a first
  // start that never finished, or tables dropped).
  bool readable = false;
  std::string problem;  // what is wrong, for the log ("file is not a database", ...)
};

// Opens the file without creating it and checks it (a few milliseconds for the game's tables);
// a healthy save without the state indexes gets them.
SaveHealth check_save_database(const std::filesystem::path& file);

// Stages whose clear flag reads 1 in the (possibly damaged) file; empty when nothing reads.
std::vector<int> salvage_cleared_stages(const std::filesystem::path& file);

inline constexpr size_t kDamagedSavesKept = 3;

// Renames the file (and its -wal / -shm) to "<file>.damaged-<YYYYMMDD-HHMMSS.micros>" (UTC) and removes the
// oldest damaged sets beyond `keep`. Returns the new name (empty when there was no file).
std::filesystem::path set_aside_damaged_save(const std::filesystem::path& file, size_t keep = kDamagedSavesKept);

// The Japanese message of the dialog that tells the player the save was reset.
inline constexpr const char* kSaveResetMessage =
    "セーブデータが こわれていたため、\nはじめから あそべるように しました。\nクリアしたステージの きろくは、\n読みだせた分を 引きつぎました。";

// Whether this run reset a damaged save and the player has not been told yet; the title scene
// shows the dialog once (SaveResetDialog) and clears it.
bool save_reset_notice_pending();
void set_save_reset_notice_pending(bool on);

}  // namespace game
