/*
 * Creates the state database object when the script awakes and exposes the object-state and
 * stage-clear queries by name.
 */
#include "game/stage/query_manager_script.hpp"

#include "engine/platform/prefs.hpp"
#include "game/data/app_settings.hpp"

namespace game {

void QueryManagerScript::awake() {
  auto folder = engine::Prefs::instance().folder();
  if (folder.empty()) folder = AppSettings::default_data_folder();
  db_ = std::make_unique<SqlDatabase>(folder);
  // db_ owns the database and dbManager only borrows it, so replacing db_ means setting dbManager
  // again.
  dbManager = db_.get();
}

void QueryManagerScript::bind(engine::Binder<QueryManagerScript>& b) {
  b.method<&QueryManagerScript::GetObjectData>("GetObjectData")
      .method<&QueryManagerScript::UpdObjectData>("UpdObjectData")
      .method<&QueryManagerScript::GetStageClearFlg>("GetStageClearFlg")
      .method<&QueryManagerScript::SetStageClearFlg>("SetStageClearFlg");
}

}  // namespace game
