/*
 * Brings the object states to the point where a stage begins and then hands over to the stage
 * root. init_stagequery resets the states, gets the PROGRESS sheet from the network or the
 * resource bundle, and replay applies the rows of earlier stages. Each path ends in tell_root,
 * failed loads included, because the root waits for that call. The reset has to come before the
 * replay, whose results it would otherwise wipe out.
 */
#include "game/stages/stage_query.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/stage/game.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

// Both are defined here because loader_ is a unique_ptr to a type the header merely
// forward-declares; destroying it needs the full HttpCsvLoader.
Stage_query::Stage_query() = default;
Stage_query::~Stage_query() = default;

void Stage_query::init_stagequery(int num) {
  engine::log::info("game", "init_stagequery === {}", num);
  stagenum = num;
  stagenum_str = std::to_string(num);
  if (queryManager) queryManager->UpdObjectDataReset();
  // Stage 1 has no earlier stages to replay, so the reset above is enough and no sheet is loaded.
  if (stagenum_str == "1") {
    tell_root();
    return;
  }
  if (AppSettings::current().isSerifLoadType == SerifLoadType::Remote) {
    if (!loader_) loader_ = std::make_unique<HttpCsvLoader>(nullptr, AppSettings::current().SHEET_URL);
    loader_->CompleteHandler.once({this, "CSVLoaded"}, [this](const std::string& text) { CSVLoaded(text); });
    loader_->FailedHandler.once({this, "CSVFailed"}, [this](const std::string& sheet, const std::string& error) {
      // The stage still starts, from the rewound states.
      engine::log::error("game", "Stage_query: the sheet {} could not be loaded ({}); nothing is replayed", sheet, error);
      tell_root();
    });
    // SHEET_NAME belongs to the class, not to this loader, and the hint window sets it too, so it
    // is set right before the load starts.
    HttpCsvLoader::SHEET_NAME = "PROGRESS";
    loader_->CSVLoadStart();
    return;
  }
  MainResources& bundle = MainResources::instance();
  bundle.loadResource();
  engine::log::info("game", "MainController.myresources == {}", MainResources::kBundleName);
  auto text = bundle.text("PROGRESS");
  if (!text) {
    engine::log::error("game", "Stage_query: the resource bundle has no sheet PROGRESS; nothing is replayed");
    tell_root();
    return;
  }
  localCsvLoaded(*text);
}

void Stage_query::CSVLoaded(const std::string& text) {
  if (loader_) {
    loader_->CompleteHandler.remove({this, "CSVLoaded"});
    loader_->FailedHandler.remove({this, "CSVFailed"});
  }
  res = CSVReader().ParseCSV(text);
  replay();
  tell_root();
}

void Stage_query::localCsvLoaded(const std::string& text) {
  res = CSVReader().ParseCSV(text);
  replay();
  tell_root();
}

// Rows: 0 object name, 1 clear state word, 5 hint number ("STAGE" on the heading), 6 stage.
bool Stage_query::replay() {
  for (size_t i = 0; i < res.size(); ++i) {
    const auto& row = res[i];
    // A row shorter than the column asked for reads as empty. A row without column 5 therefore
    // counts as having no hint number and ends the replay.
    auto cell = [&](size_t c) { return c < row.size() ? row[c] : std::string(); };
    if (cell(5) == "STAGE") continue;
    if (cell(5).empty()) {
      // A sheet error: what was replayed so far stands, and the stage still starts.
      engine::log::info("game", "STAGE_QUERY STAGEにnullがある");
      engine::log::warn("game", "PROGRESS line {}: no hint number; the replay stops here", i + 1);
      return false;
    }
    int stage = 0;
    try {
      size_t used = 0;
      stage = std::stoi(cell(6), &used);
      // stoi stops at the first character that is not part of the number: "3a" gives 3 with used =
      // 1, but the cell has 2 characters, so the row is skipped.
      if (used != cell(6).size()) continue;
    } catch (const std::exception&) {
      continue;  // not a stage number: the row is left alone
    }
    // With stagenum 3, rows of stages 1 and 2 are applied and those of stage 3 are not. Sheet
    // order counts: when two rows name the same object, the later one is applied last.
    if (stage < stagenum && queryManager) queryManager->UpdObjectData(cell(0), cell(1));
  }
  return true;
}

void Stage_query::tell_root() {
  if (stagenum_str != "1") engine::log::info("game", "stagequery終わり recieve_stagequery");
  // A reference that is unset or destroyed is replaced by a look-up of "GAME" in the scene.
  engine::Object* root = engine::alive(game) ? game : engine::SceneManager::instance().find_any("GAME");
  Game* g = root ? root->get_component<Game>() : nullptr;
  if (g) g->recieve_stagequery();
  else engine::log::warn("game", "Stage_query: no stage root (Game) to tell recieve_stagequery");
}

void Stage_query::bind(engine::Binder<Stage_query>& b) {
  b.inject<&Stage_query::queryManager>("QueryManager", "queryManager")
      .ref<&Stage_query::game>("game")
      .method<&Stage_query::init_stagequery>("init_stagequery")
      .method<&Stage_query::CSVLoaded>("CSVLoaded")
      .property<&Stage_query::stagenum>("stagenum")
      .property<&Stage_query::stagenum_str>("stagenum_str");
}

}  // namespace game
