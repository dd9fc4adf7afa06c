#include "game/data/first_start_seeder.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"

namespace game {

namespace {
constexpr const char* kCh = "game";
constexpr const char* kCreateTable = "CREATETABLE";
constexpr const char* kMuteSetting = "MUTESETTING";
}  // namespace

FirstStartSeeder::FirstStartSeeder(SqlDatabase& db, HttpCsvLoader& loader, MainResources& resources,
                                   const AppSettings& settings)
    : db_(db), loader_(loader), resources_(resources), settings_(settings) {}

FirstStartSeeder::~FirstStartSeeder() {
  remove_handlers();
  if (seeding_) db_.rollback();
}

bool FirstStartSeeder::remote() const { return settings_.isSetupLoadType == SetupLoadType::Remote && !local_fallback_; }

void FirstStartSeeder::step(std::string_view name) {
  if (on_step) on_step(name);
}

void FirstStartSeeder::Awake() {
  isSyokaiSaveFinish = false;
  const std::string flag = engine::Prefs::instance().get_string(kCreateTable, "NO");
  if (flag == "YES") {
    isSyokaikidouString = "NO";
  } else if (flag == "NO") {
    isSyokaikidouString = "YES";
  } else {
    isSyokaikidouString.clear();
    engine::log::error(kCh, "preference \"{}\" holds \"{}\", not \"YES\" or \"NO\"; the boot neither seeds nor goes on",
                       kCreateTable, flag);
  }
}

void FirstStartSeeder::Start() {
  isSavedatasource = isObjectdatasource = isProgressdatasource = false;
  isSavedatasourceFinish = isObjectdatasourceFinish = isProgressdatasourceFinish = false;
  if (isSyokaikidouString == "YES") DbSetup();
  else if (isSyokaikidouString == "NO") GameStart();
}

bool FirstStartSeeder::database_already_seeded() {
  return db_.user_version() == kSeededVersion && db_.table_exists(TableDesc<SaveDataSource>::name) &&
         db_.table_exists(TableDesc<ObjectDataSource>::name) && db_.table_exists(TableDesc<ProgressDataSource>::name);
}

void FirstStartSeeder::DbSetup() {
  auto& prefs = engine::Prefs::instance();
  if (prefs.get_string(kCreateTable, "NO") != "NO") return;
  failed_ = false;

  if (!db_.open()) {
    abort_seeding("the database cannot be opened");
    return;
  }
  if (database_already_seeded()) {
    // An earlier first start got as far as the commit: keep its rows (and any progress since).
    engine::log::info(kCh, "database {} is already seeded; keeping its rows", db_.file().string());
    if (!prefs.has_key(kMuteSetting)) prefs.set_string(kMuteSetting, "OFF");
    prefs.set_string(kCreateTable, "YES");
    prefs.save();
    isSavedatasource = isObjectdatasource = isProgressdatasource = true;
    isSyokaiSaveFinish = true;
    return;
  }

  if (!db_.begin()) {
    abort_seeding("the seeding transaction cannot begin");
    return;
  }
  seeding_ = true;
  // Leftovers of an unfinished seeding by an older build go first, so each row is there once.
  bool ok = db_.drop_table<SaveDataSource>() && db_.drop_table<ObjectDataSource>() &&
            db_.drop_table<ProgressDataSource>();
  ok = ok && db_.create_table<SaveDataSource>();
  if (ok) engine::log::info(kCh, "SaveDataSource Table 作成");
  ok = ok && db_.create_table<ObjectDataSource>();
  if (ok) engine::log::info(kCh, "ObjectDataSource Table 作成");
  ok = ok && db_.create_table<ProgressDataSource>();
  if (ok) engine::log::info(kCh, "ProgressDataSource Table 作成");
  if (!ok) {
    abort_seeding("the tables cannot be created");
    return;
  }
  prefs.set_string(kMuteSetting, "OFF");
  prefs.save();
  waiting_for_bundle_ = true;
  BundleWait();
}

bool FirstStartSeeder::BundleWait() {
  if (!waiting_for_bundle_) return false;
  if (!resources_.assetBundleComplete) {
    engine::log::info(kCh, "AssetBundle読み込みまだです");
    return false;
  }
  waiting_for_bundle_ = false;
  engine::log::info(kCh, "AssetBundle読み込完了");
  CSVLoad("SAVEDATA");
  return true;
}

void FirstStartSeeder::start_remote(const std::string& sheet, std::string_view handler,
                                    void (FirstStartSeeder::*fn)(const std::string&)) {
  HttpCsvLoader::SHEET_NAME = sheet;
  loader_.FailedHandler.once({this, "remote_failed"}, [this](const std::string& s, const std::string& e) { remote_failed(s, e); });
  loader_.CompleteHandler.once({this, handler}, [this, fn](const std::string& text) { (this->*fn)(text); });
  loader_.CSVLoadStart();
}

bool FirstStartSeeder::view_local(std::string_view sheet, const std::string& table) {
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
  loader_.CompleteInsertHandler.once({this, "SaveDataSourceInserted"}, [this] { SaveDataSourceInserted(); });
  HttpCsvLoader::SHEET_NAME = "SAVEDATA";
  if (remote()) start_remote("SAVEDATA", "CSVLoaded", &FirstStartSeeder::CSVLoaded);
  else view_local("SAVEDATA", "SaveDataSource");
}

void FirstStartSeeder::CSVLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "セーブデータインサートします。");
  loader_.CompleteHandler.remove({this, "CSVLoaded"});
  engine::log::info(kCh, "{}", csvtext);
  loader_.ViewCSV(csvtext, "SaveDataSource");
}

void FirstStartSeeder::ObjectCSVLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "オブジェクトデータインサートします。");
  loader_.CompleteHandler.remove({this, "ObjectCSVLoaded"});
  engine::log::info(kCh, "{}", csvtext);
  loader_.ViewCSV(csvtext, "ObjectDataSource");
}

void FirstStartSeeder::ProgressCSVLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "プログレスデータインサートします。");
  loader_.CompleteHandler.remove({this, "ProgressCSVLoaded"});
  engine::log::info(kCh, "{}", csvtext);
  loader_.ViewCSV(csvtext, "ProgressDataSource");
}

bool FirstStartSeeder::inserted_ok(std::string_view table) {
  if (loader_.last_view_result().failed == 0) return true;
  abort_seeding("the database refused rows of " + std::string(table));
  return false;
}

void FirstStartSeeder::SaveDataSourceInserted() {
  loader_.CompleteInsertHandler.remove({this, "SaveDataSourceInserted"});
  if (!inserted_ok("SaveDataSource")) return;
  isSavedatasource = true;
  step("SaveDataSourceInserted");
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
  if (!inserted_ok("ProgressDataSource")) return;
  isProgressdatasource = true;
  step("ProgressDataSourceInserted");
  SyokaiSave();
}

void FirstStartSeeder::SyokaiSave() {
  if (seeding_) {
    if (!db_.set_user_version(kSeededVersion) || !db_.commit()) {
      abort_seeding("the seeded rows cannot be committed");
      return;
    }
    seeding_ = false;
    loader_.FailedHandler.remove({this, "remote_failed"});
    step("Committed");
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
  if (isSavedatasourceFinish && isObjectdatasourceFinish && isProgressdatasourceFinish && isSyokaiSaveFinish) {
    isSavedatasourceFinish = isObjectdatasourceFinish = isProgressdatasourceFinish = false;
    isSyokaiSaveFinish = false;
    GameStart();
  }
}

void FirstStartSeeder::GameStart() {
  if (!load_scene) {
    engine::log::error(kCh, "FirstStartSeeder: no scene loader is set; cannot load TitleScene");
    return;
  }
  load_scene("TitleScene");
}

void FirstStartSeeder::remote_failed(const std::string& sheet, const std::string& error) {
  if (!seeding_ || local_fallback_) return;
  engine::log::error(kCh, "first start: remote sheet {} could not be loaded ({}); seeding every sheet from the "
                     "resource bundle instead", sheet, error);
  remove_handlers();
  db_.rollback();
  seeding_ = false;
  local_fallback_ = true;
  isSavedatasource = isObjectdatasource = isProgressdatasource = false;
  DbSetup();
}

void FirstStartSeeder::abort_seeding(const std::string& why) {
  engine::log::error(kCh, "first start: {}; nothing was seeded, the next start tries again", why);
  remove_handlers();
  if (seeding_) db_.rollback();
  seeding_ = false;
  waiting_for_bundle_ = false;
  failed_ = true;
  isSavedatasource = isObjectdatasource = isProgressdatasource = false;
}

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
