// The dialogue panel and the hint window inside the real stage scene "Game", with stage 1's
// own script running: a conversation played by taps, and the hint window opened from the footer
// for the stage's current checkpoint. Until the scene itself includes the story prefabs, the
// test runs on a copy of it patched the way they are meant to go in: the two controllers on
// their objects under "Controller", the dialogue panel above the up windows, the hint window in
// the place of the placeholder.
#include "support/stage_scene.hpp"

#include "engine/platform/bundle.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/platform/runner.hpp"
#include "game/story/hint_controller.hpp"
#include "game/story/serif_controller.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace stage_testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json* child_named(json& list, const std::string& name) {
  for (auto& o : list)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

// The real content with Game.json patched to include the story parts (when it does not yet).
bool patch_game_scene(const fs::path& real, const fs::path& temp) {
  std::ifstream in(real / "scenes" / "Game.json", std::ios::binary);
  json scene = json::parse(in);
  json* controller = child_named(scene["objects"], "Controller");
  json* canvas = child_named(scene["objects"], "Canvas");
  if (!controller || !canvas) return false;
  for (auto [obj, type] : {std::pair{"SerifController", "SerifController"}, std::pair{"HintController", "HintController"}}) {
    json* o = child_named((*controller)["children"], obj);
    if (!o) return false;
    bool has = false;
    for (auto& c : o->value("components", json::array())) has = has || c.value("type", "") == type;
    if (!has) (*o)["components"].push_back({{"type", type}});
  }
  json& items = (*canvas)["children"];
  bool has_panel = false;
  for (auto& c : items) has_panel = has_panel || c.value("include", "") == "story/serif_window";
  if (!has_panel) {
    auto at = std::find_if(items.begin(), items.end(), [](const json& c) { return c.value("include", "") == "game/windows"; });
    if (at == items.end()) return false;
    items.insert(at + 1, json{{"include", "story/serif_window"}});
  }
  for (auto& c : items)
    if (c.value("name", "") == "HintWindow") c = json{{"include", "story/hint_window"}};

  for (auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), temp / e.path().filename());
  fs::create_directories(temp / "scenes");
  for (auto& e : fs::directory_iterator(real / "scenes"))
    if (e.path().filename() != "Game.json") fs::create_symlink(e.path(), temp / "scenes" / e.path().filename());
  std::ofstream(temp / "scenes" / "Game.json", std::ios::binary) << scene.dump(1);
  return true;
}

class StoryInGame : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    const fs::path real = engine::content_folder();
    use_temp_content();
    ASSERT_TRUE(patch_game_scene(real, temp_content)) << "the Game scene no longer has the places the story parts go";
    start_stage(1);
    if (HasFatalFailure()) return;
    engine::Object* s = find("/Controller/SerifController");
    engine::Object* h = find("/Controller/HintController");
    serif = s ? s->get_component<game::SerifController>() : nullptr;
    hint = h ? h->get_component<game::HintController>() : nullptr;
    ASSERT_TRUE(serif && hint);
    // Stage 1 may open with a conversation of its own: let the player read it to its end.
    for (int i = 0; i < 40 && serif->SerifArea->active_in_hierarchy(); ++i) {
      advance(0.6f);
      tap(serif->tapArea->path());
    }
    ASSERT_FALSE(serif->SerifArea->active_in_hierarchy());
  }
  void TearDown() override {
    engine::release_offscreen();
    StageScene::TearDown();
  }
  // A picture for looking at, written only when MZ_SHOT_DIR names a folder.
  void shot(const std::string& name) {
    const char* dir = std::getenv("MZ_SHOT_DIR");
    if (!dir || !*dir) return;
    fs::create_directories(dir);
    engine::capture_screenshot(fs::path(dir) / (name + ".png"));  // the first draw at a new size is stretched
    engine::capture_screenshot(fs::path(dir) / (name + ".png"));
  }
  game::SerifController* serif = nullptr;
  game::HintController* hint = nullptr;
};

TEST_F(StoryInGame, AConversationAndTheHintWindowInTheStageScene) {
  ASSERT_TRUE(gc()->isSerifComplete);
  ASSERT_TRUE(gc()->isHintComplete);
  gc()->SerifShow("st00_会話テスト");
  ASSERT_TRUE(serif->SerifArea->active_in_hierarchy());
  advance(2.f);  // the line typed out, the portrait faded in
  shot("game_serif");
  EXPECT_FALSE(shown("/Canvas/UI/UIHeader")) << "the footer hides while the panel is open";
  EXPECT_EQ(serif->NameTag->text, "<color=#ffffff>ひなた</color>");
  for (int i = 0; i < 10 && serif->SerifArea->active_in_hierarchy(); ++i) {
    advance(1.2f);  // also covers the wait row's second
    if (serif->SerifArea->active_in_hierarchy()) {
      ASSERT_TRUE(tap(serif->tapArea->path()));
    }
  }
  EXPECT_FALSE(serif->SerifArea->active_in_hierarchy());
  EXPECT_TRUE(shown("/Canvas/UI/UIHeader"));

  ASSERT_TRUE(tap("/Canvas/UI/UIHeader/Holder/Foot/Hint"));
  frames(1);
  EXPECT_TRUE(shown("/Canvas/HintWindow"));
  shot("game_hint");
  EXPECT_EQ(hint->hint_no, qm()->GetNoClearHintno(1));
  ASSERT_FALSE(hint->hintlist.empty());
  EXPECT_EQ(hint->HintText->text, hint->hintlist.front());
  ASSERT_TRUE(tap("/Canvas/HintWindow/Card/CloseBtn"));
  EXPECT_FALSE(shown("/Canvas/HintWindow"));
}

}  // namespace
}  // namespace stage_testing
