#pragma once
// The start-up scripts: MainController, the app-wide settings holder that survives every scene
// and owns the resource bundle, with the sound shortcuts that buttons bind to; and
// BootController, the boot scene's script that seeds the state tables on a first start and then
// loads the title (the steps themselves live in FirstStartSeeder).
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/singleton.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/first_start_seeder.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/data/sql.hpp"

#include <memory>

namespace game {

class MainController : public engine::Component {
 public:
  static MainController* Instance() { return engine::Singleton<MainController>::Instance(); }
  // The settings of this run (class-wide values of the app).
  static const AppSettings& settings() { return AppSettings::current(); }
  // Loads the resource bundle if it is not loaded yet.
  static void loadResource();
  static bool assetBundleComplete() { return MainResources::instance().assetBundleComplete; }

  void awake() override;
  void start() override;

  void PlaySE_UI_btn();
  void PlaySE_mokuzai_btn();
  void PlaySE_mokuzai_open();
  void PlaySE_panel_btn();
  void PlaySE_tetu_btn();
  void PlaySE_Move_btn();
  void PlaySE_UI_keybord();
  void PlaySE_UI_faild();
  static void bind(engine::Binder<MainController>& b);

 private:
  bool claimed_ = false;
};

class BootController : public engine::Component {
 public:
  BootController();
  ~BootController() override;
  void awake() override;
  void start() override;
  void update() override;
  const FirstStartSeeder& seeder() const { return *seeder_; }
  static void bind(engine::Binder<BootController>& b);

 private:
  engine::Routine BundleWaitRoutine();
  void show_status();
  std::string status_shown_;
  std::unique_ptr<SqlDatabase> dbManager;
  std::unique_ptr<HttpCsvLoader> httpcsvloader;
  std::unique_ptr<FirstStartSeeder> seeder_;
};

// The dialog that tells the player, on the title, that a damaged save was reset (in Japanese,
// kSaveResetMessage); its OK button closes it. Shown once per reset by show_save_reset_dialog.
class SaveResetDialog : public engine::Component {
 public:
  void awake() override;
  void Close();
  static void bind(engine::Binder<SaveResetDialog>& b);
};
// Puts the dialog over the active scene when a reset is waiting to be told; true when shown.
bool show_save_reset_dialog();

void register_data_types();

}  // namespace game
