/*
 * Fills the three state tables on a first start and then asks for the title scene; with a healthy
 * save it goes straight to the title. Awake decides between the two, Start acts on the decision,
 * and Update has to keep running, because it carries out postponed fallbacks and starts the game
 * after seeding. DbSetup opens one transaction, and the sheets follow as a chain in which each
 * insert event starts the next sheet, until SyokaiSave commits. A failing remote sheet restarts
 * the chain from the bundle; other failures roll everything back.
 */
#include "game/data/first_start_seeder.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/save_health.hpp"
#include "game/data/seed_sheet.hpp"

#include <filesystem>

namespace game {

namespace {
constexpr auto kCh = engine::log::ch::game;
using SteadyClock = std::chrono::steady_clock;
constexpr const char* kCreateTable = "CREATETABLE";
constexpr const char* kMuteSetting = "MUTESETTING";
}  // namespace

FirstStartSeeder::FirstStartSeeder(SqlDatabase& db, HttpCsvLoader& loader, MainResources& resources,
                                   const AppSettings& settings)
    : db_(db), loader_(loader), resources_(resources), settings_(settings) {}

FirstStartSeeder::~FirstStartSeeder() {
  // The registered lambdas hold this, so none may stay in the loader after the seeder is gone.
  remove_handlers();
  if (seeding_) db_.rollback();
}

// Once fall_back_to_bundle has set local_fallback_, this is false whatever the setting says, so
// each later sheet comes from the bundle.
bool FirstStartSeeder::remote() const { return settings_.isSetupLoadType == SetupLoadType::Remote && !local_fallback_; }

void FirstStartSeeder::step(std::string_view name) {
  if (on_step) on_step(name);
}

void FirstStartSeeder::Awake() {
  isSyokaiSaveFinish = false;
  auto& prefs = engine::Prefs::instance();
  std::string flag = prefs.get_string(kCreateTable, "NO");
  if (flag != "YES" && flag != "NO") {
    // Only "YES" and "NO" are ever written: anything else means the file was damaged.
    prefs.set_aside_damaged("preference \"" + std::string(kCreateTable) + "\" holds \"" + flag +
                            "\", neither \"YES\" nor \"NO\"");
    // Read again, so that the decision below rests on what the preferences hold after the damaged
    // file was set aside.
    flag = prefs.get_string(kCreateTable, "NO");
  }
  if (flag == "YES") {
    const auto started = SteadyClock::now();
    const SaveHealth health = check_save_database(db_.file());
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - started).count();
    if (health.healthy) {
      engine::log::info(kCh, "save {} checked in {} us: ok", db_.file().string(), us);
    } else {
      recover_damaged_save(health.problem);
    }
    // recover_damaged_save sets the preference to "NO", which turns this start into a first start.
    flag = prefs.get_string(kCreateTable, "NO");
  }
  // The two strings are opposites: a flag of "YES" (tables exist) gives "NO" (no first start), and
  // a missing flag, read as "NO", gives "YES".
  isSyokaikidouString = flag == "YES" ? "NO" : "YES";
}

void FirstStartSeeder::recover_damaged_save(const std::string& problem) {
  engine::log::error(kCh, "the save {} is damaged ({}); it is set aside and a fresh save is seeded",
                     db_.file().string(), problem);
  // The order matters: the connection is closed before the file is handled, and the cleared stages
  // are read before the file is moved out of its place.
  db_.close();
  std::error_code ec;
  if (std::filesystem::exists(db_.file(), ec)) carried_clears_ = salvage_cleared_stages(db_.file());
  const auto kept = set_aside_damaged_save(db_.file());
  if (!kept.empty()) engine::log::info(kCh, "the damaged save is kept as {}", kept.string());
  // Written to disk only once the fresh save has committed.
  engine::Prefs::instance().set_string(kCreateTable, "NO");
  // Makes DbSetup seed afresh and keep an existing sound setting, and makes GameStart raise the
  // notice for the player.
  recovering_ = true;
}

void FirstStartSeeder::Start() {
  isSavedatasource = isObjectdatasource = isProgressdatasource = false;
  isSavedatasourceFinish = isObjectdatasourceFinish = isProgressdatasourceFinish = false;
  if (isSyokaikidouString == "YES") DbSetup();
  else if (isSyokaikidouString == "NO") GameStart();
}

bool FirstStartSeeder::database_already_seeded() {
  // The version is stamped in the same transaction as the rows, so a matching version means that
  // an earlier seeding was committed.
  return db_.user_version() == kSeededVersion && db_.table_exists(TableDesc<SaveDataSource>::name) &&
         db_.table_exists(TableDesc<ObjectDataSource>::name) && db_.table_exists(TableDesc<ProgressDataSource>::name);
}

// Runs from Start and once more from fall_back_to_bundle, so it has to work with the database
// already open and after a rolled back attempt.
void FirstStartSeeder::DbSetup() {
  auto& prefs = engine::Prefs::instance();
  if (prefs.get_string(kCreateTable, "NO") != "NO") return;
  failed_ = false;

  std::error_code ec;
  if (!db_.is_open() && std::filesystem::exists(db_.file(), ec)) {
    // A file SQLite cannot read is no save to keep (missing tables are the seeding's business).
    const SaveHealth health = check_save_database(db_.file());
    if (!health.readable) recover_damaged_save(health.problem);
  }
  if (!db_.open()) {
    abort_seeding("the database cannot be opened");
    return;
  }
  if (!recovering_ && database_already_seeded()) {
    // An earlier first start got as far as the commit: keep its rows (and any progress since).
    engine::log::info(kCh, "database {} is already seeded; keeping its rows", db_.file().string());
    if (!prefs.has_key(kMuteSetting)) prefs.set_string(kMuteSetting, "OFF");
    prefs.set_string(kCreateTable, "YES");
    prefs.save();
    // Sets the same flags as a finished seeding, so Update reaches GameStart by its usual path.
    isSavedatasource = isObjectdatasource = isProgressdatasource = true;
    isSyokaiSaveFinish = true;
    return;
  }

  // This transaction stays open across frames until SyokaiSave commits it. A start that is killed
  // in between leaves none of the new tables or rows behind.
  if (!db_.begin()) {
    abort_seeding("the seeding transaction cannot begin");
    return;
  }
  seeding_ = true;
  // Leftovers of an unfinished seeding by an older build go first, so each row is there once.
  bool ok = db_.drop_table<SaveDataSource>() && db_.drop_table<ObjectDataSource>() &&
            db_.drop_table<ProgressDataSource>();
  // Each step runs only if all before it succeeded, so one check after the last is enough.
  ok = ok && db_.create_table<SaveDataSource>();
  if (ok) engine::log::info(kCh, "SaveDataSource Table 作成");
  ok = ok && db_.create_table<ObjectDataSource>();
  if (ok) engine::log::info(kCh, "ObjectDataSource Table 作成");
  ok = ok && db_.create_table<ProgressDataSource>();
  if (ok) engine::log::info(kCh, "ProgressDataSource Table 作成");
  ok = ok && ensure_state_indexes(db_);
  if (!ok) {
    abort_seeding("the tables cannot be created");
    return;
  }
  // A fresh save after a damaged one keeps the player's sound setting.
  if (!recovering_ || !prefs.has_key(kMuteSetting)) prefs.set_string(kMuteSetting, "OFF");
  prefs.save();
  // A fallback comes through here again, and the count on the boot screen then starts over.
  sheets_done_ = 0;
  if (remote()) {
    // One budget for every remote sheet of this first start; past it, the bundle serves.
    deadline_ = SteadyClock::now() + std::chrono::milliseconds(int64_t(settings_.FIRST_START_BUDGET_SECONDS * 1000));
    loader_.deadline = deadline_;
    loader_.limits.max_body_bytes = size_t(settings_.SHEET_MAX_BYTES);
    loader_.limits.max_compressed_bytes = size_t(settings_.SHEET_MAX_BYTES);
  }
  // Set before the call, because BundleWait does nothing without it. If the bundle is not complete
  // yet, the flag stays set and later calls of BundleWait try again.
  waiting_for_bundle_ = true;
  BundleWait();
}

void FirstStartSeeder::apply_limits_for(std::string_view sheet) {
  // Cleared first, so the limit of the previous sheet does not carry over to this one.
  loader_.seed_limits = {};
  if (!remote()) return;
  // A remote sheet may grow, but not to many times the game's own sheet.
  size_t bundled = 0;
  if (auto text = resources_.text(sheet)) {
    for (auto table : {"SaveDataSource", "ObjectDataSource", "ProgressDataSource"})
      if (seed_sheet_of_table(table) == sheet) bundled = read_seed_sheet(*text, table).rows.size();
  }
  // With 40 bundled rows and a factor of 5, a remote sheet may have 200 rows. A missing or empty
  // bundled sheet counts as one row and a factor below 1 counts as 1, so the limit never becomes
  // 0.
  loader_.seed_limits.max_rows = std::max<size_t>(bundled, 1) * size_t(std::max(1L, settings_.SHEET_ROW_LIMIT_FACTOR));
}

bool FirstStartSeeder::BundleWait() {
  if (!waiting_for_bundle_) return false;
  if (!resources_.assetBundleComplete) {
    engine::log::info(kCh, "AssetBundle読み込みまだです");
    return false;
  }
  // Cleared before CSVLoad, so a later poll cannot start the chain a second time. The result true
  // means that the wait is over, not that the seeding succeeded.
  waiting_for_bundle_ = false;
  engine::log::info(kCh, "AssetBundle読み込完了");
  CSVLoad("SAVEDATA");
  return true;
}

// The handler name must be the one that fn itself and remove_handlers use for removal, otherwise
// the entry would outlive its sheet. Both handlers are in place before the load starts, so neither
// outcome is missed. SHEET_NAME is shared by the whole loader class.
void FirstStartSeeder::start_remote(const std::string& sheet, std::string_view handler,
                                    void (FirstStartSeeder::*fn)(const std::string&)) {
  HttpCsvLoader::SHEET_NAME = sheet;
  loader_.FailedHandler.once({this, "remote_failed"}, [this](const std::string& s, const std::string& e) { remote_failed(s, e); });
  loader_.CompleteHandler.once({this, handler}, [this, fn](const std::string& text) { (this->*fn)(text); });
  loader_.CSVLoadStart();
}

// Takes the place of a download: the text goes directly to ViewCSV without CompleteHandler, and
// the table's insert event continues the chain. Callers may ignore the result, since abort_seeding
// has already cleaned up when it is false.
bool FirstStartSeeder::view_local(std::string_view sheet, const std::string& table) {
  loader_.seed_limits = {};
  auto text = resources_.text(sheet);
  if (!text) {
    abort_seeding("the resource bundle has no sheet " + std::string(sheet));
    return false;
  }
  loader_.ViewCSV(*text, table);
  return true;
}

void FirstStartSeeder::CSVLoad(const std::string& sheetname) {
  if (sheetname != "SAVEDATA") return;
  // Registered before either branch hands text to the loader, because this event is what leads on
  // to the object sheet.
  loader_.CompleteInsertHandler.once({this, "SaveDataSourceInserted"}, [this] { SaveDataSourceInserted(); });
  HttpCsvLoader::SHEET_NAME = "SAVEDATA";
  if (remote()) start_remote("SAVEDATA", "CSVLoaded", &FirstStartSeeder::CSVLoaded);
  else view_local("SAVEDATA", "SaveDataSource");
}

void FirstStartSeeder::CSVLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "セーブデータインサートします。");
  // CompleteHandler serves all three sheets, so this entry has to go before the next one is
  // requested; otherwise the object sheet's text could be taken for save data.
  loader_.CompleteHandler.remove({this, "CSVLoaded"});
  engine::log::info(kCh, "{}", csvtext);
  apply_limits_for("SAVEDATA");
  loader_.ViewCSV(csvtext, "SaveDataSource");
}

void FirstStartSeeder::ObjectCSVLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "オブジェクトデータインサートします。");
  loader_.CompleteHandler.remove({this, "ObjectCSVLoaded"});
  engine::log::info(kCh, "{}", csvtext);
  // Set after the download and before ViewCSV, so the row limit in force belongs to this sheet.
  apply_limits_for("OBJECTDATA");
  loader_.ViewCSV(csvtext, "ObjectDataSource");
}

void FirstStartSeeder::ProgressCSVLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "プログレスデータインサートします。");
  loader_.CompleteHandler.remove({this, "ProgressCSVLoaded"});
  engine::log::info(kCh, "{}", csvtext);
  apply_limits_for("PROGRESS");
  loader_.ViewCSV(csvtext, "ProgressDataSource");
}

// Decides whether the chain goes on. A refused remote sheet only queues a fallback, since the
// bundle can still serve; a refused bundled sheet, or rows that the database did not take, abort
// the seeding. On false the caller just returns, as the follow-up is already arranged.
bool FirstStartSeeder::inserted_ok(std::string_view table) {
  const auto& r = loader_.last_view_result();
  if (!r.refused.empty()) {
    const std::string sheet(seed_sheet_of_table(table));
    if (remote()) remote_refused_or_failed(sheet, "refused: " + r.refused);
    else abort_seeding("the bundled sheet " + sheet + " is refused: " + r.refused);
    return false;
  }
  if (r.failed == 0) {
    ++sheets_done_;
    return true;
  }
  abort_seeding("the database refused rows of " + std::string(table));
  return false;
}

void FirstStartSeeder::SaveDataSourceInserted() {
  loader_.CompleteInsertHandler.remove({this, "SaveDataSourceInserted"});
  if (!inserted_ok("SaveDataSource")) return;
  isSavedatasource = true;
  step("SaveDataSourceInserted");
  // The next table's insert handler is registered before its sheet is requested, as in CSVLoad.
  loader_.ObjectCompleteInsertHandler.once({this, "ObjectDataSourceInserted"}, [this] { ObjectDataSourceInserted(); });
  if (remote()) start_remote("OBJECTDATA", "ObjectCSVLoaded", &FirstStartSeeder::ObjectCSVLoaded);
  else view_local("OBJECTDATA", "ObjectDataSource");
}

void FirstStartSeeder::ObjectDataSourceInserted() {
  loader_.ObjectCompleteInsertHandler.remove({this, "ObjectDataSourceInserted"});
  if (!inserted_ok("ObjectDataSource")) return;
  isObjectdatasource = true;
  step("ObjectDataSourceInserted");
  loader_.ProgressCompleteInsertHandler.once({this, "ProgressDataSourceInserted"}, [this] { ProgressDataSourceInserted(); });
  if (remote()) start_remote("PROGRESS", "ProgressCSVLoaded", &FirstStartSeeder::ProgressCSVLoaded);
  else view_local("PROGRESS", "ProgressDataSource");
}

void FirstStartSeeder::ProgressDataSourceInserted() {
  loader_.ProgressCompleteInsertHandler.remove({this, "ProgressDataSourceInserted"});
  // The commit in SyokaiSave is reached only through this check, so all three sheets have passed
  // by then.
  if (!inserted_ok("ProgressDataSource")) return;
  isProgressdatasource = true;
  step("ProgressDataSourceInserted");
  SyokaiSave();
}

void FirstStartSeeder::SyokaiSave() {
  if (seeding_) {
    // Stages cleared in a damaged save stay cleared in the fresh one.
    bool carried = true;
    for (int stage : carried_clears_)
      carried = carried && db_.execute("UPDATE SaveDataSource SET stageclear_flg = ? WHERE stage = ?", {1, stage}) >= 0;
    // The version is stamped before the commit, so the stamp and the rows take effect together. On
    // failure seeding_ is still true, which makes abort_seeding roll back.
    if (!carried || !db_.set_user_version(kSeededVersion) || !db_.commit()) {
      abort_seeding("the seeded rows cannot be committed");
      return;
    }
    // From here on there is nothing to roll back, and neither the destructor nor a late failure
    // may try.
    seeding_ = false;
    deadline_.reset();
    loader_.deadline.reset();
    loader_.FailedHandler.remove({this, "remote_failed"});
    step("Committed");
    if (!carried_clears_.empty()) {
      std::string stages;
      for (int st : carried_clears_) stages += (stages.empty() ? "" : ", ") + std::to_string(st);
      engine::log::info(kCh, "the fresh save keeps the cleared stages of the damaged one: {}", stages);
    }
  }
  // Only now is the first start complete: a start killed before this line seeds again (or,
  // after the commit, finds the stamped database and keeps it).
  auto& prefs = engine::Prefs::instance();
  prefs.set_string(kCreateTable, "YES");
  prefs.save();
  engine::log::info(kCh, "SyokaiSave");
  isSyokaiSaveFinish = true;
}

void FirstStartSeeder::Update() {
  if (isSyokaikidouString != "YES") return;
  if (!pending_fallback_.empty()) {
    // Taken out and cleared before the fallback runs, so one reason triggers one fallback.
    const std::string why = std::move(pending_fallback_);
    pending_fallback_.clear();
    fall_back_to_bundle(why);
  }
  // The loader has the same deadline; this check acts half a second later, so with a budget of 20
  // s it fires after 20.5 s. Once the rows are committed or the bundle is in use, it no longer
  // applies.
  if (deadline_ && seeding_ && remote() && SteadyClock::now() > *deadline_ + std::chrono::milliseconds(500))
    fall_back_to_bundle("the first start's " + fmt::format("{}", settings_.FIRST_START_BUDGET_SECONDS) +
                        " s for remote sheets ran out");
  if (isSavedatasource) {
    isSavedatasource = false;
    isSavedatasourceFinish = true;
    engine::log::info(kCh, "isSavedatasource インサート終了");
  }
  if (isObjectdatasource) {
    isObjectdatasource = false;
    isObjectdatasourceFinish = true;
    engine::log::info(kCh, "isObjectdatasource インサート終了");
  }
  if (isProgressdatasource) {
    isProgressdatasource = false;
    isProgressdatasourceFinish = true;
    engine::log::info(kCh, "isProgressdatasource インサート終了");
  }
  // Needs all three tables and the completed save. The flags are reset before GameStart, so the
  // next frame does not load the title again.
  if (isSavedatasourceFinish && isObjectdatasourceFinish && isProgressdatasourceFinish && isSyokaiSaveFinish) {
    isSavedatasourceFinish = isObjectdatasourceFinish = isProgressdatasourceFinish = false;
    isSyokaiSaveFinish = false;
    GameStart();
  }
}

void FirstStartSeeder::GameStart() {
  if (recovering_) {
    recovering_ = false;
    // Set before load_scene is called, because the callback from BootController looks at the
    // notice to decide whether to arrange the dialog.
    set_save_reset_notice_pending(true);  // the title tells the player
  }
  if (!load_scene) {
    engine::log::error(kCh, "FirstStartSeeder: no scene loader is set; cannot load TitleScene");
    return;
  }
  load_scene("TitleScene");
}

void FirstStartSeeder::remote_failed(const std::string& sheet, const std::string& error) {
  remote_refused_or_failed(sheet, "could not be loaded (" + error + ")");
}

void FirstStartSeeder::remote_refused_or_failed(const std::string& sheet, const std::string& why) {
  if (!seeding_ || local_fallback_) return;
  // Not at once: this runs inside the loader's events, which the fallback raises again.
  if (pending_fallback_.empty()) pending_fallback_ = "remote sheet " + sheet + " " + why;
}

// Gives up all remote rows, including sheets that had already been inserted, so one save never
// mixes both sources. The handlers go first, then the transaction; local_fallback_ has to be set
// before DbSetup, which would otherwise download again. The preference is still "NO", so DbSetup
// does not return early.
void FirstStartSeeder::fall_back_to_bundle(const std::string& why) {
  if (!seeding_ || local_fallback_) return;
  engine::log::error(kCh, "first start: {}; seeding every sheet from the resource bundle instead", why);
  remove_handlers();
  db_.rollback();
  seeding_ = false;
  local_fallback_ = true;
  deadline_.reset();
  loader_.deadline.reset();
  loader_.seed_limits = {};
  isSavedatasource = isObjectdatasource = isProgressdatasource = false;
  DbSetup();
}

void FirstStartSeeder::abort_seeding(const std::string& why) {
  engine::log::error(kCh, "first start: {}; nothing was seeded, the next start tries again", why);
  remove_handlers();
  // Some callers fail before a transaction has begun, so the rollback depends on seeding_.
  if (seeding_) db_.rollback();
  seeding_ = false;
  waiting_for_bundle_ = false;
  // Lets the boot screen show its failure text; with the table flags cleared below, Update does
  // not go on to the title.
  failed_ = true;
  deadline_.reset();
  pending_fallback_.clear();
  isSavedatasource = isObjectdatasource = isProgressdatasource = false;
}

// Lists every entry this class registers, because it is called at any stage of the chain. A new
// handler that captures this has to be added here too.
void FirstStartSeeder::remove_handlers() {
  loader_.CompleteHandler.remove({this, "CSVLoaded"});
  loader_.CompleteHandler.remove({this, "ObjectCSVLoaded"});
  loader_.CompleteHandler.remove({this, "ProgressCSVLoaded"});
  loader_.CompleteInsertHandler.remove({this, "SaveDataSourceInserted"});
  loader_.ObjectCompleteInsertHandler.remove({this, "ObjectDataSourceInserted"});
  loader_.ProgressCompleteInsertHandler.remove({this, "ProgressDataSourceInserted"});
  loader_.FailedHandler.remove({this, "remote_failed"});
}

}  // namespace game
