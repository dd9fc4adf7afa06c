/*
 * Decides which stages can be played and keeps the single StageManager known to engine::Singleton.
 * A stage passes when the registry holds its script and the PROGRESS sheet has a row for it; the
 * sheet is parsed at the first question that gets that far and kept from then on. A set given by
 * BuiltStagesForTests replaces both checks. awake claims the singleton and on_destroy releases it.
 */
#include "game/scenes/stage_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/data/csv_reader.hpp"
#include "game/data/main_resources.hpp"

#include <optional>
#include <set>

namespace game {

StageManager* StageManager::Find() {
  // An instance that has not claimed the singleton yet, for example before its awake, can still be
  // found by searching the scenes.
  if (engine::Singleton<StageManager>::HasInstance()) return Instance();
  return engine::SceneManager::instance().find_component<StageManager>(false);
}

namespace {
// The stages with checkpoint rows: column "stage_no" of the bundle's PROGRESS sheet. Read once.
const std::set<int>& stages_with_progress() {
  static const std::set<int> stages = [] {
    std::set<int> out;
    MainResources& bundle = MainResources::instance();
    bundle.loadResource();
    auto text = bundle.text("PROGRESS");
    if (!text) {
      engine::log::error("game", "StageManager: the resource bundle has no sheet PROGRESS; no stage counts as built");
      return out;
    }
    auto rows = CSVReader().ParseCSV(*text);
    int col = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      // The first row must be the header; each later row gives its number from the column found
      // there.
      if (col < 0) {
        for (size_t c = 0; c < row.size(); ++c)
          if (row[c] == "stage_no") col = int(c);
        if (col < 0) {
          engine::log::error("game", "StageManager: PROGRESS line {} has no column stage_no", r + 1);
          return out;
        }
        continue;
      }
      if (col >= int(row.size())) continue;
      try {
        out.insert(std::stoi(row[col]));
      } catch (const std::exception&) {
        engine::log::warn("game", "StageManager: PROGRESS line {}: stage_no \"{}\" is not a number", r + 1, row[col]);
      }
    }
    return out;
  }();
  return stages;
}

std::optional<std::set<int>>& test_stages() {
  static std::optional<std::set<int>> stages;
  return stages;
}
}  // namespace

StageManager::BuiltStagesForTests::BuiltStagesForTests(std::set<int> stages) { test_stages() = std::move(stages); }
// Clears the override outright rather than bringing back an earlier one, so only one should live
// at a time.
StageManager::BuiltStagesForTests::~BuiltStagesForTests() { test_stages().reset(); }

bool StageManager::IsBuilt(int stage) {
  if (stage < 1) return false;
  // The override comes after the range check, so stage 0 stays unbuilt in tests too.
  if (test_stages()) return test_stages()->contains(stage);
  if (!engine::Registry::instance().find("Stage" + std::to_string(stage))) return false;
  return stages_with_progress().contains(stage);
}

int StageManager::LastBuilt() {
  // Stages are numbered 1 to 20 at most (the stage rows of SAVEDATA).
  for (int n = 20; n >= 1; --n)
    if (IsBuilt(n)) return n;
  return 0;
}

void StageManager::awake() { engine::Singleton<StageManager>::claim(this); }

void StageManager::on_destroy() {
  // Forget the instance with its object, so that no later look-up meets a stale pointer.
  if (engine::Singleton<StageManager>::HasInstance() && engine::Singleton<StageManager>::Instance() == this)
    engine::Singleton<StageManager>::reset();
}

void StageManager::bind(engine::Binder<StageManager>& b) {
  b.member<&StageManager::stageno>("stageno");
}

}  // namespace game
