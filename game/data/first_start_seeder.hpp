#pragma once
// FirstStartSeeder: the boot sequence of the first start, as a plain class that the boot
// scene's script drives. On a first start it creates the three state tables and seeds them
// from the sheets "SAVEDATA", "OBJECTDATA" and "PROGRESS", in that order, from the resource
// bundle or (by the setup load type) the remote spreadsheet; then it loads "TitleScene". On
// every later start it loads "TitleScene" at once, without opening the database.
//
// The script's part: call Awake() when it is created, Start() when it starts, Update() once
// per frame; while waiting_for_bundle() is true, call BundleWait() every kBundleWaitSeconds;
// set load_scene to the scene loader. The script also switches the debug log on only in a
// development build (engine::log::kDevelopmentBuild) and touches MainController, which loads
// the bundle.
//
// Safe against a first start that is killed at any point:
// - the three tables are created and seeded in ONE transaction, so an interrupted first start
//   leaves either no tables or all three with every row;
// - the transaction also stamps the database (PRAGMA user_version = kSeededVersion), and the
//   preference "CREATETABLE" = "YES" is written only after it commits. A start that finds
//   "CREATETABLE" not yet "YES" but a stamped database (killed between the commit and the
//   preference save, or a lost preference file) keeps the rows as they are and only writes the
//   flag, so saved progress is never seeded over; an unstamped database is rebuilt from the
//   sheets, its leftovers dropped first, so every row is there exactly once.
// A remote sheet that cannot be loaded (after the loader's retries), a remote sheet refused by
// the sheet check (not text, a wrong header, a bad row, no usable rows, far more rows than the
// bundled sheet: SHEET_ROW_LIMIT_FACTOR times), or a first start that has spent its wall-clock
// budget (FIRST_START_BUDGET_SECONDS) on remote sheets, makes the first start roll back and seed
// all three sheets from the resource bundle instead, logged with the reason; so the boot never
// waits for ever and never commits a partial set. A database that refuses the seeding rolls it
// back and reports failed(); the next start tries again.
//
// The save's health is checked on every start (game/data/save_health.hpp): a seeded game whose
// database is missing, damaged or lacks the tables has it set aside, seeds afresh (keeping the
// preferences), carries over the stage-clear flags that could still be read, and raises the
// save-reset notice for the title. A "CREATETABLE" that holds neither "YES" nor "NO" is a
// damaged preference file: it is set aside and the preferences start from defaults.
//
// Main thread only. The database, loader and resources must outlive the seeder; the settings
// are copied.
#include "game/data/app_settings.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/data/sql.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace game {

class FirstStartSeeder {
 public:
  static constexpr double kBundleWaitSeconds = 0.1;
  static constexpr int kSeededVersion = 1;

  FirstStartSeeder(SqlDatabase& db, HttpCsvLoader& loader, MainResources& resources, const AppSettings& settings);
  ~FirstStartSeeder();
  FirstStartSeeder(const FirstStartSeeder&) = delete;
  FirstStartSeeder& operator=(const FirstStartSeeder&) = delete;

  // "YES" on a first start, "NO" otherwise; empty when "CREATETABLE" holds something else.
  std::string isSyokaikidouString;
  bool isSavedatasource = false;
  bool isObjectdatasource = false;
  bool isProgressdatasource = false;
  bool isSavedatasourceFinish = false;
  bool isObjectdatasourceFinish = false;
  bool isProgressdatasourceFinish = false;
  bool isSyokaiSaveFinish = false;

  // Loads a scene by name; GameStart calls it with "TitleScene".
  std::function<void(const std::string&)> load_scene;
  // Called with the name of each step as it passes ("SaveDataSourceInserted",
  // "ObjectDataSourceInserted", "ProgressDataSourceInserted", "Committed"), for fault
  // injection in tests.
  std::function<void(std::string_view)> on_step;

  // When the boot script is created: reads "CREATETABLE" (default "NO").
  void Awake();
  // When it starts: a first start runs DbSetup, a later start GameStart.
  void Start();
  // Creates the tables (inside the seeding transaction) and starts the bundle wait.
  void DbSetup();
  // One check of the bundle wait: true when the bundle was ready and seeding went on; false
  // when the script should wait kBundleWaitSeconds and call again.
  bool BundleWait();
  bool waiting_for_bundle() const { return waiting_for_bundle_; }

  void CSVLoad(const std::string& sheetname);
  void CSVLoaded(const std::string& csvtext);
  void ObjectCSVLoaded(const std::string& csvtext);
  void ProgressCSVLoaded(const std::string& csvtext);
  void SaveDataSourceInserted();
  void ObjectDataSourceInserted();
  void ProgressDataSourceInserted();
  void SyokaiSave();
  // Once per frame.
  void Update();
  void GameStart();

  // The seeding was refused by the database (logged); the boot cannot go on this run.
  bool failed() const { return failed_; }
  // This start found the save damaged and is seeding a fresh one.
  bool recovering() const { return recovering_; }
  // A remote sheet is being waited for (the boot screen says "通信中…").
  bool waiting_for_remote() const { return seeding_ && remote() && !isProgressdatasource && !isSyokaiSaveFinish; }
  // Sheets seeded so far in this first start (0 ... 3), for the boot screen's progress.
  int sheets_done() const { return sheets_done_; }
  // Whether the sheets come from the remote spreadsheet on this run.
  bool remote() const;

 private:
  bool database_already_seeded();
  // Sets a damaged save aside (salvaging its clear flags) and makes this start a first start.
  void recover_damaged_save(const std::string& problem);
  void remote_refused_or_failed(const std::string& sheet, const std::string& why);
  void fall_back_to_bundle(const std::string& why);
  void apply_limits_for(std::string_view sheet);
  // Takes a sheet from the bundle and seeds its table; false (seeding aborted) when missing.
  bool view_local(std::string_view sheet, const std::string& table);
  void start_remote(const std::string& sheet, std::string_view handler, void (FirstStartSeeder::*fn)(const std::string&));
  void remote_failed(const std::string& sheet, const std::string& error);
  void abort_seeding(const std::string& why);
  void remove_handlers();
  bool inserted_ok(std::string_view table);
  void step(std::string_view name);

  SqlDatabase& db_;
  HttpCsvLoader& loader_;
  MainResources& resources_;
  const AppSettings settings_;  // a copy: the seeder needs them only while it runs
  bool waiting_for_bundle_ = false;
  bool seeding_ = false;       // the seeding transaction is open
  bool local_fallback_ = false;
  bool failed_ = false;
  bool recovering_ = false;
  int sheets_done_ = 0;
  std::vector<int> carried_clears_;
  std::string pending_fallback_;  // why the remote sheets are given up, acted on in Update()  // stages cleared in a damaged save, set again after seeding
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace game
