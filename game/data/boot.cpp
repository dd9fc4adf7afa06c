/*
 * Connects the first-start logic to the engine's component callbacks. BootController builds the
 * database, the CSV loader and the seeder in awake, sets the seeding going in start, and passes
 * each update on to the seeder before it refreshes the status text. The seeder asks for the next
 * scene through its load_scene callback, which also arranges for the save reset dialog to be shown
 * after that scene has loaded. MainController starts the load of the resource bundle, and the
 * seeder reads no sheet until that bundle is complete.
 */
#include "game/data/boot.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/app_settings.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/save_health.hpp"
#include "game/sound/sound_manager.hpp"

namespace game {

// ---------------------------------------------------------------- MainController
void MainController::loadResource() { MainResources::instance().loadResource(); }

// The result is kept because start loads the bundle only from an instance whose claim succeeded.
void MainController::awake() { claimed_ = engine::Singleton<MainController>::claim(this); }

void MainController::start() {
  if (claimed_ && !MainResources::instance().assetBundleComplete) loadResource();
}

namespace {
void se(const char* name) { SoundManager::Instance()->playSE(name, 0); }
}  // namespace

void MainController::PlaySE_UI_btn() { se("up"); }
void MainController::PlaySE_mokuzai_btn() { se("hako_open2"); }
void MainController::PlaySE_mokuzai_open() { se("hako_open"); }
void MainController::PlaySE_panel_btn() { se("pura_btn"); }
void MainController::PlaySE_tetu_btn() { se("pura_btn"); }
void MainController::PlaySE_Move_btn() { se("move"); }
void MainController::PlaySE_UI_keybord() { se("keyboard1"); }
void MainController::PlaySE_UI_faild() { se("stage10_err"); }

void MainController::bind(engine::Binder<MainController>& b) {
  b.method<&MainController::PlaySE_UI_btn>("PlaySE_UI_btn")
      .method<&MainController::PlaySE_mokuzai_btn>("PlaySE_mokuzai_btn")
      .method<&MainController::PlaySE_mokuzai_open>("PlaySE_mokuzai_open")
      .method<&MainController::PlaySE_panel_btn>("PlaySE_panel_btn")
      .method<&MainController::PlaySE_tetu_btn>("PlaySE_tetu_btn")
      .method<&MainController::PlaySE_Move_btn>("PlaySE_Move_btn")
      .method<&MainController::PlaySE_UI_keybord>("PlaySE_UI_keybord")
      .method<&MainController::PlaySE_UI_faild>("PlaySE_UI_faild");
}

// ---------------------------------------------------------------- BootController
BootController::BootController() = default;
// Members are destroyed in reverse order of declaration, so the seeder goes first; its destructor
// still uses the loader and the database.
BootController::~BootController() = default;

void BootController::awake() {
  // The console shows every line only in development builds (errors always; the log file in the
  // data folder takes info and above in every build; captured lines still reach tests).
  engine::log::set_enabled(engine::log::kDevelopmentBuild);
  auto folder = engine::Prefs::instance().folder();
  if (folder.empty()) folder = AppSettings::default_data_folder();
  // Built in this order because the loader is given the database and the seeder is given both.
  dbManager = std::make_unique<SqlDatabase>(folder);
  const AppSettings& settings = MainController::settings();
  httpcsvloader = std::make_unique<HttpCsvLoader>(dbManager.get(), settings.SHEET_URL);
  seeder_ = std::make_unique<FirstStartSeeder>(*dbManager, *httpcsvloader, MainResources::instance(), settings);
  seeder_->load_scene = [](const std::string& scene) {
    if (save_reset_notice_pending()) {
      // The title tells the player once it has loaded.
      static const int key = 0;
      auto& sm = engine::SceneManager::instance();
      // Registered before load_scene below, so the event of that load is not missed. The handler
      // removes its entry only when the dialog was really shown; the address of the static key
      // identifies it.
      sm.scene_loaded.once({&key, "SaveResetDialog"}, [](const std::string& loaded) {
        if (show_save_reset_dialog()) engine::SceneManager::instance().scene_loaded.remove({&key, "SaveResetDialog"});
        (void)loaded;
      });
    }
    engine::SceneManager::instance().load_scene(scene);
  };
  seeder_->Awake();
  (void)MainController::Instance();  // the settings holder starts loading the bundle
}

void BootController::start() {
  seeder_->Start();
  // Start has already tried the bundle once, so the routine is needed only if it was not ready.
  if (seeder_->waiting_for_bundle()) start_routine(BundleWaitRoutine(), "BundleWait");
}

engine::Routine BootController::BundleWaitRoutine() {
  // BundleWait returns true once it has moved on to the sheets. The first condition also ends the
  // loop if the seeding was aborted meanwhile.
  while (seeder_->waiting_for_bundle() && !seeder_->BundleWait())
    co_await engine::wait_seconds(float(FirstStartSeeder::kBundleWaitSeconds));
}

void BootController::update() {
  seeder_->Update();
  show_status();
}

// The boot screen says why it waits: the remote sheets, with how many have arrived.
void BootController::show_status() {
  std::string text;
  // With one sheet inserted the second line reads 1 / 3. When neither case holds the text stays
  // empty, which clears an earlier message.
  if (seeder_->waiting_for_remote()) text = "通信中…\n" + std::to_string(seeder_->sheets_done()) + " / 3";
  else if (seeder_->failed()) text = "データを じゅんびできませんでした";
  if (text == status_shown_) return;
  status_shown_ = text;
  if (auto* status = engine::SceneManager::instance().find("/Boot/Status"))
    if (auto* t = status->get_component<engine::Text>()) t->text = text;
}

void BootController::bind(engine::Binder<BootController>&) {}

// ---------------------------------------------------------------- SaveResetDialog
void SaveResetDialog::awake() {
  if (auto* msg = object()->find_descendant("Message"))
    if (auto* t = msg->get_component<engine::Text>()) t->text = kSaveResetMessage;
}

void SaveResetDialog::Close() {
  engine::log::info(engine::log::ch::game, "SaveResetDialog: closed");
  object()->destroy();
}

void SaveResetDialog::bind(engine::Binder<SaveResetDialog>& b) { b.method<&SaveResetDialog::Close>("Close"); }

bool show_save_reset_dialog() {
  if (!save_reset_notice_pending()) return false;
  if (!engine::SceneManager::instance().instantiate("data/save_reset_dialog")) return false;
  // Cleared only after the dialog exists, so a failed instantiate leaves the notice pending.
  set_save_reset_notice_pending(false);
  engine::log::info(engine::log::ch::game, "SaveResetDialog: shown");
  return true;
}

void register_data_types() {
  auto& r = engine::Registry::instance();
  r.add<MainController>("MainController");
  r.add<BootController>("BootController");
  r.add<SaveResetDialog>("SaveResetDialog");
}

}  // namespace game
