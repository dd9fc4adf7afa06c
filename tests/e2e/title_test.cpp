// The screens a new player meets first, on the real scenes: the title's two looks and its two
// ways out, the stage select's marks from the clear flags and its select-then-enter taps, the
// opening's pages and its end, the result-window buttons, and the two decorations.
#include "support/stage_scene.hpp"

#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/loop_list.hpp"
#include "engine/ui/scroll.hpp"
#include "game/data/sql.hpp"
#include "game/scenes/opening.hpp"
#include "game/scenes/result_window.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/scenes/stage_select.hpp"
#include "game/scenes/title.hpp"
#include "game/sound/sound_manager.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace stage_testing {
namespace {

using engine::Object;

// Helpers for the screen tests. They write the save's rows directly, before a scene is loaded, and
// afterwards read the result back from the scene's objects, the queued sounds and the captured
// log.
class Screens : public StageScene {
 protected:
  // Clear flags by stage (1-based); every other stage stays 9.
  void set_flags(const std::map<int, int>& flags) {
    game::SqlDatabase db(data_dir);
    // Each update must change exactly one row, so a stage missing from the save fails here and not
    // later as a puzzling mark. An empty map touches nothing, which lets the case without rows
    // pass through here too.
    for (auto [stage, flag] : flags)
      ASSERT_EQ(db.execute("UPDATE SaveDataSource SET stageclear_flg = ? WHERE stage = ?", {flag, stage}), 1);
  }
  // Puts every row back to 9, because flags set by one case stay in the database for the next. At
  // least one row must exist.
  void reset_flags() {
    game::SqlDatabase db(data_dir);
    ASSERT_GT(db.execute("UPDATE SaveDataSource SET stageclear_flg = 9"), 0);
  }
  // Accepts an already empty table. Nothing here puts rows back, and reset_flags only updates
  // existing ones, so a case using this has to come last in its test.
  void drop_stage_rows() {
    game::SqlDatabase db(data_dir);
    ASSERT_GE(db.execute("DELETE FROM SaveDataSource"), 0);
  }
  bool has_se(const std::vector<std::string>& se, const std::string& name) {
    return std::find(se.begin(), se.end(), name) != se.end();
  }
  // Counts lines that contain the text, not occurrences within a line. Tests that need an exact
  // number clear the captured log first.
  int count_logged(const std::string& needle) {
    int n = 0;
    for (auto& l : engine::log::captured()) n += l.find(needle) != std::string::npos;
    return n;
  }
  // One letter a stage: C open and cleared, O open and not cleared, o open without a mark,
  // L locked (the lock shows), - closed without a mark or a lock, S not built ("じゅんびちゅう").
  std::string marks() {
    std::string out;
    auto* select = find("/StageSelect")->get_component<game::StageSelect>();
    for (int s = 1; s <= 12; ++s) {
      char name[48];
      std::snprintf(name, sizeof name, "/StageSelect/SelectBox/stage%02d", s);
      Object* b = find(name);
      // A missing tile cuts the string short with "?", so the comparison fails and shows how far
      // the row of tiles got.
      if (!b) return out + "?";
      using State = game::StageSelect::TileState;
      // The state comes from the script and the icons from the objects below the tile, so the two
      // are checked against each other.
      const State state = select->state_of(b);
      const bool cleared = b->find_child("icon1")->active_self();
      const bool open = b->find_child("icon2")->active_self();
      const bool lock = b->find_child("deny")->active_self();
      const bool soon = b->find_child("soon")->active_self();
      EXPECT_FALSE(b->find_child("highlight")->active_self()) << "stage " << s << " starts selected";
      EXPECT_TRUE(b->get_component<engine::Image>()->raycast_target) << "stage " << s << " answers taps";
      EXPECT_EQ(soon, state == State::unbuilt) << "stage " << s;
      // Exactly one of the two texts shows: the preparation note or the stage's label.
      EXPECT_NE(soon, b->find_child("Label")->active_self()) << "stage " << s;
      // "2" and "!" stand for icons that contradict each other or the state. No expected string
      // contains them, so such a tile fails the test and its position in the string names the
      // stage.
      if (cleared && open) out += '2';
      else if (state == State::unbuilt) out += (cleared || open || lock) ? '!' : 'S';
      else if (state == State::open) out += cleared ? 'C' : open ? 'O' : 'o';
      else out += (cleared || open) ? '!' : lock ? 'L' : '-';
    }
    return out;
  }
  std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// ---------------------------------------------------------------- title

TEST_F(Screens, TheTitleLooksAndSoundsAsTheEndingLeftIt) {
  // The lower-case "clear" is there to show that the preference is compared exactly: it gives the
  // same look and music as no preference at all.
  struct Case {
    const char* ending;  // "" leaves the preference unset
    const char* music;
    bool cleared_look;
  } cases[] = {{"", "semi_1", false}, {"CLEAR", "semi_end", true}, {"clear", "semi_1", false}};
  for (auto& c : cases) {
    // The preference outlives a scene load, so the case before must be wiped; otherwise an unset
    // ending could not be tested.
    engine::Prefs::instance().delete_key("ENDING");
    if (*c.ending) engine::Prefs::instance().set_string("ENDING", c.ending);
    ASSERT_TRUE(load("TitleScene"));
    advance(1.f);
    auto* title = find("/Title")->get_component<game::Title>();
    EXPECT_EQ(title->isClear, c.cleared_look) << c.ending;
    EXPECT_EQ(shown("/Title/clearbg"), c.cleared_look) << c.ending;
    EXPECT_EQ(game::SoundManager::Instance()->lastBgm, c.music) << c.ending;
    EXPECT_TRUE(shown("/Title/StartBtn"));
  }
}

TEST_F(Screens, TheTitleButtonsLeaveOnceForTheirScene) {
  struct Case {
    const char* button;
    const char* scene;
  } cases[] = {{"/Title/StartBtn", "OpeningScene"}, {"/Title/StageSelectBtn", "StageSelectScene"}};
  for (auto& c : cases) {
    ASSERT_TRUE(load("TitleScene"));
    advance(0.5f);
    // Emptied just before the tap, so the load counted at the end belongs to this button alone.
    engine::log::clear_captured();
    ASSERT_TRUE(tap(c.button));
    EXPECT_TRUE(has_se(queued_se(), "bell")) << c.button;
    // Everything that could be tapped again is gone at once.
    for (auto* p : {"/Title/StartBtn", "/Title/StageSelectBtn", "/Title/PrivacyBtn", "/Title/logo"})
      EXPECT_FALSE(shown(p)) << c.button << " leaves " << p;
    EXPECT_TRUE(game::SoundManager::Instance()->IsFadeStopping) << "the music fades out";
    // Made into a string because comparing two plain character pointers would compare addresses,
    // not text. Only the way to the opening logs the ending and the clear flag it looked at.
    if (c.scene == std::string("OpeningScene")) {
      EXPECT_TRUE(logged("isClear === false"));
      EXPECT_TRUE(logged("GetStageClearFlg === 9"));
    }
    // The scene changes some time after the tap; this wait is long enough for the change to be
    // over.
    advance(2.2f);
    EXPECT_EQ(engine::SceneManager::instance().active_scene(), c.scene);
    EXPECT_EQ(count_logged("LoadSceneLoadScene"), 1);
  }
}

// ---------------------------------------------------------------- stage select

TEST_F(Screens, TheStageMarksFollowTheClearFlags) {
  // With all twelve built, the marks depend on the clear flags alone.
  const std::set<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // A stage opens when the one before it has flag 1, and stage 1 is open regardless. With only
  // stage 6 cleared the result is OLLLLCOLLLLL: 1 open, 2 to 5 locked, 6 cleared, 7 opened by it,
  // the rest locked. A flag of 0 on stage 3 is no clear, so stage 4 stays locked. Being unbuilt
  // outranks a clear: stage 5 is cleared but shows S when only 1 to 3 are built.
  struct Case {
    const char* what;
    std::map<int, int> flags;
    bool no_rows;
    std::set<int> built;
    const char* expected;
  } cases[] = {
      {"a new game", {}, false, all, "OLLLLLLLLLLL"},
      {"stages 1 to 3 cleared", {{1, 1}, {2, 1}, {3, 1}}, false, all, "CCCOLLLLLLLL"},
      {"a cleared stage after one not cleared", {{6, 1}}, false, all, "OLLLLCOLLLLL"},
      {"every stage cleared", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}},
       false, all, "CCCCCCCCCCCC"},
      {"a flag that is neither 1 nor 9", {{1, 1}, {3, 0}}, false, all, "COLLLLLLLLLL"},
      {"stages not built yet, cleared or not", {{1, 1}, {2, 1}, {5, 1}}, false, {1, 2, 3}, "CCOSSSSSSSSS"},
      {"no stage rows at all (last: the rows are gone)", {}, true, all, "oLLLLLLLLLLL"},
  };
  for (auto& c : cases) {
    // Local to the round, so each case brings its own set of built stages, and it is in place
    // before the scene loads.
    game::StageManager::BuiltStagesForTests built(c.built);
    // Rows are settled first and the case's flags written on top; the other way round, the reset
    // would wipe them.
    if (c.no_rows) drop_stage_rows();
    else reset_flags();
    set_flags(c.flags);
    ASSERT_TRUE(load("StageSelectScene"));
    frames(1);
    EXPECT_EQ(marks(), c.expected) << c.what;
  }
}

TEST_F(Screens, WithTheShippedContentOnlyBuiltStagesAreOffered) {
  // Built is decided from what ships: stage 1 has its script and its checkpoint rows.
  EXPECT_TRUE(game::StageManager::IsBuilt(1));
  // 0 and 13 lie just outside the twelve tiles, one on each side.
  EXPECT_FALSE(game::StageManager::IsBuilt(0));
  EXPECT_FALSE(game::StageManager::IsBuilt(13)) << "no script, no rows";
  ASSERT_TRUE(load("StageSelectScene"));
  frames(1);
  const int last = game::StageManager::LastBuilt();
  ASSERT_GE(last, 1);
  // Stage 1 is open; every other built stage is locked until its previous one is cleared, and
  // a stage not built yet is marked as in preparation, wherever it lies among the built ones.
  std::string expected = "O";
  // Nothing is cleared in this save, so no stage after the first can be open. If 1, 2 and 4 were
  // the built ones, the string would be OLSLSSSSSSSS.
  for (int n = 2; n <= 12; ++n) expected += game::StageManager::IsBuilt(n) ? 'L' : 'S';
  EXPECT_EQ(marks(), expected);
}

TEST_F(Screens, TheFirstTapSelectsAStageTheSecondEntersIt) {
  // Together with the flags below this gives all three kinds of tile: 1 to 7 open (7 because 6 is
  // cleared), 8 to 10 locked, 11 and 12 not built.
  game::StageManager::BuiltStagesForTests built({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  set_flags({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
  // A known number that none of the taps below chooses, so a refused tap that changed it would be
  // noticed.
  game::StageManager::Instance()->stageno = 2;
  ASSERT_TRUE(load("StageSelectScene"));
  frames(1);
  auto* select = find("/StageSelect")->get_component<game::StageSelect>();
  const std::string box = "/StageSelect/SelectBox/";
  // Lists every highlighted tile, each name followed by a space. Comparing with "stage05 "
  // therefore also proves that no other tile is lit.
  auto selected = [&] {
    std::string out;
    for (Object* b : select->SelectBtns)
      if (b->find_child("highlight")->active_self()) out += b->name() + " ";
    return out;
  };
  // Kept to check later that the usual line returns after a refusal has replaced it.
  const std::string guide = find("/StageSelect/Guide/Text")->get_component<engine::Text>()->text;

  // A locked stage and one not built yet answer a tap with a shake, a sound and a line, and
  // nothing is chosen.
  struct Refused {
    // The second tile is tapped on its number, a child object, so the refusal must work through
    // the child as well.
    const char* tile;
    const char* line;
  } refused[] = {{"stage09", "まえの ステージを クリアすると あそべるよ。"},
                 {"stage11/Num", "ステージ11は まだ じゅんびちゅう だよ。"}};
  for (auto& r : refused) {
    Object* t = find(box + r.tile);
    tap_point(t->world_center().x, t->world_center().y);
    EXPECT_EQ(selected(), "") << r.tile;
    EXPECT_EQ(game::StageManager::Instance()->stageno, 2) << r.tile;
    EXPECT_TRUE(has_se(queued_se(), "stage10_err")) << r.tile;
    // Looks while the shake is still going; the full second further down lets it end.
    frames(6);
    // It is the tile that shakes, not the number on it, so a tap on the number is checked on its
    // parent.
    Object* tile = t->name() == "Num" ? t->parent() : t;
    EXPECT_NE(tile->rect().rotation, 0.f) << r.tile << " shakes";
    EXPECT_EQ(find("/StageSelect/Guide/Text")->get_component<engine::Text>()->text, r.line);
    advance(1.f);
    EXPECT_EQ(tile->rect().rotation, 0.f) << r.tile << " comes to rest";
  }
  advance(3.f);
  EXPECT_EQ(find("/StageSelect/Guide/Text")->get_component<engine::Text>()->text, guide) << "the guide line comes back";
  EXPECT_FALSE(logged("LoadSceneLoadScene"));

  ASSERT_TRUE(tap(box + "stage05"));
  EXPECT_EQ(selected(), "stage05 ");
  EXPECT_EQ(game::StageManager::Instance()->stageno, 5);
  ASSERT_TRUE(tap(box + "stage07"));
  EXPECT_EQ(selected(), "stage07 ") << "the highlight moves";
  EXPECT_EQ(game::StageManager::Instance()->stageno, 7);
  EXPECT_FALSE(logged("LoadSceneLoadScene")) << "choosing is not entering";

  // A tap on a stage's mark counts as a tap on the stage.
  ASSERT_TRUE(tap(box + "stage07/Num"));
  EXPECT_TRUE(has_se(queued_se(), "bell"));
  EXPECT_TRUE(logged("LoadSceneLoadScene"));
  // Both ways of answering are shut as soon as the stage is entered: the buttons stop reacting and
  // the tiles stop catching taps. A further tap during the wait for the new scene can then neither
  // choose another stage nor load twice.
  for (auto* b : select->btns) EXPECT_FALSE(b->interactable) << b->object()->name();
  for (Object* b : select->SelectBtns) EXPECT_FALSE(b->get_component<engine::Image>()->raycast_target) << b->name();
  advance(2.2f);
  EXPECT_EQ(engine::SceneManager::instance().active_scene(), "Game");
  // The choice has to survive the scene change, since the manager is what carries the stage number
  // over to the game scene.
  EXPECT_EQ(game::StageManager::Instance()->stageno, 7);
}

TEST_F(Screens, ANoticeLeftForTheStageSelectShowsOnItsGuideLine) {
  // Left on the manager before the load, which is how a message gets from one scene to the next.
  // Showing it must also empty it, or it would come up again on the following visit.
  game::StageManager::Instance()->notice = "つぎの ステージは じゅんびちゅう。";
  ASSERT_TRUE(load("StageSelectScene"));
  frames(1);
  EXPECT_EQ(find("/StageSelect/Guide/Text")->get_component<engine::Text>()->text, "つぎの ステージは じゅんびちゅう。");
  EXPECT_EQ(game::StageManager::Instance()->notice, "") << "shown once";
}

TEST_F(Screens, TheStageSelectButtonsLeaveForTheirScenes) {
  struct Case {
    const char* method;
    const char* scene;
    const char* sound;  // "" for none
  } cases[] = {{"GoTitle", "TitleScene", "up"}, {"GoOpening", "OpeningScene", ""}};
  for (auto& c : cases) {
    ASSERT_TRUE(load("StageSelectScene"));
    frames(1);
    EXPECT_FALSE(shown("/StageSelect/EndingBtn")) << "the ending replay is offered only once it is saved";
    // Calls the method by its name on the scene's object, without going through a button.
    engine::call_first(find("/StageSelect"), c.method);
    const auto se = queued_se();
    // Works in both directions: GoTitle must queue the sound, and GoOpening, whose entry is empty,
    // must not.
    EXPECT_EQ(has_se(se, "up"), std::string(c.sound) == "up") << c.method;
    EXPECT_FALSE(has_se(se, "bell")) << c.method;
    advance(2.2f);
    EXPECT_EQ(engine::SceneManager::instance().active_scene(), c.scene);
  }
}

// ---------------------------------------------------------------- opening

TEST_F(Screens, TheOpeningTurnsItsPagesThenEntersStageOne) {
  struct Case {
    const char* what;
    std::vector<std::string> pages;  // empty: the scene's own
  } cases[] = {{"the scene's pages", {}}, {"a single page", {"ひとつだけ"}}};
  for (auto& c : cases) {
    engine::Prefs::instance().delete_key("OPENINGFLAG");
    // The file is removed as well as the key, so finding the key in it at the end proves that this
    // round wrote it.
    std::filesystem::remove(data_dir / "prefs.json");
    // Any number but 1 will do: the 1 expected at the end must then come from the opening itself.
    game::StageManager::Instance()->stageno = 4;
    ASSERT_TRUE(load("OpeningScene"));
    auto* op = find("/Opening")->get_component<game::Opening>();
    // Replaced after the load but before the first page appears at two seconds, so the opening
    // runs with the new list.
    if (!c.pages.empty()) op->textList = c.pages;
    const auto pages = op->textList;
    ASSERT_FALSE(pages.empty());
    // 1.9 seconds is just short of the two-second wait, and the 0.2 added next steps over it.
    // Together they pin the moment from both sides.
    advance(1.9f);
    EXPECT_FALSE(shown("/Opening/SerifArea")) << c.what << ": the words wait two seconds";
    advance(0.2f);
    ASSERT_TRUE(shown("/Opening/SerifArea")) << c.what;
    for (size_t k = 0; k < pages.size(); ++k) {
      SCOPED_TRACE(std::string(c.what) + ", page " + std::to_string(k));
      EXPECT_EQ(op->textLabel->text, pages[k]);
      EXPECT_EQ(op->textPointer, int(k));
      // Pictures are compared only when there is one for each page; replacing the list with a
      // single page may leave the counts unequal.
      if (op->pictures.size() == pages.size()) {
        advance(0.7f);  // the cross-fade
        for (size_t p = 0; p < op->pictures.size(); ++p) EXPECT_EQ(op->pictures[p]->active_self(), p == k) << p;
      }
      // Checked before each tap, the last included: only the tap on the final page may start the
      // game.
      EXPECT_FALSE(op->game_started());
      ASSERT_TRUE(tap("/Opening/SerifArea/TapArea"));
      EXPECT_TRUE(has_se(queued_se(), "up"));
      frames(1);
    }
    // After the last page.
    EXPECT_FALSE(shown("/Opening/SerifArea"));
    EXPECT_EQ(op->textLabel->text, "");
    // The pointer is back at the start and the label empty, so no page is left over once the panel
    // is closed.
    EXPECT_EQ(op->textPointer, 0);
    EXPECT_TRUE(op->game_started());
    EXPECT_EQ(game::StageManager::Instance()->stageno, 1);
    EXPECT_EQ(engine::Prefs::instance().get_string("OPENINGFLAG"), "YES");
    // Reads the file itself before any more time passes, since the value in memory would not show
    // that it was saved.
    EXPECT_NE(read_file(data_dir / "prefs.json").find("OPENINGFLAG"), std::string::npos) << "saved at once";
    advance(2.2f);
    EXPECT_EQ(engine::SceneManager::instance().active_scene(), "Game") << c.what;
  }
}

TEST_F(Screens, SkippingEndsTheOpeningOnceAndForAll) {
  ASSERT_TRUE(load("OpeningScene"));
  // One second in, the words have not appeared yet, so the skip comes while the first page is
  // still due.
  advance(1.f);
  engine::log::clear_captured();
  ASSERT_TRUE(tap("/Opening/SkipBtn"));
  EXPECT_TRUE(has_se(queued_se(), "up"));
  EXPECT_FALSE(shown("/Opening/SkipBtn"));
  auto* op = find("/Opening")->get_component<game::Opening>();
  // The late first page and a stray page tap must not bring the panel back or load twice.
  op->OnTextButton();
  // Both are called directly, because the closed panel can no longer be tapped. Each is a second
  // chance to end the opening, and the counts below must still be 1.
  op->TextEndEvent();
  // Brings the time to 2.5 seconds since the load, past the two-second mark at which the first
  // page would have opened.
  advance(1.5f);
  EXPECT_FALSE(shown("/Opening/SerifArea"));
  EXPECT_EQ(count_logged("GameStart"), 1);
  EXPECT_EQ(count_logged("LoadSceneLoadScene"), 1);
  EXPECT_EQ(engine::Prefs::instance().get_string("OPENINGFLAG"), "YES");
}

// ---------------------------------------------------------------- result window

// The game controller as the result buttons see it.
class FakeGameController : public engine::Component, public game::StageResult {
 public:
  MZ_SCRIPT(FakeGameController, engine::Component);
  int StageNo = 0;
  std::vector<std::string> calls;
  // What the result window asks for; the number comes from the scene file through the bound
  // member.
  int cleared_stage() const override { return StageNo; }
  void NextStage() override { calls.push_back("NextStage"); }
  void GoTitle() override { calls.push_back("GoTitle"); }
  // The member is bound so that the scene file can set it, the methods so that they can be called
  // by name.
  static void bind(engine::Binder<FakeGameController>& b) {
    b.member<&FakeGameController::StageNo>("StageNo")
        .method<&FakeGameController::NextStage>("NextStage")
        .method<&FakeGameController::GoTitle>("GoTitle");
  }
};

// Tests the result window's parts in a small scene of their own, with the fake controller at the
// place where the real one would be. The calls are only written down, so the scene stays loaded
// and a second tap on the same button can be tried.
class ResultWindow : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    // The registry can still hold the type from an earlier test, so it is added only when it is
    // not found.
    if (!engine::Registry::instance().find("FakeGameController"))
      engine::Registry::instance().add<FakeGameController>();
  }
  bool load_window(int stage) {
    // The text is split in the middle to put the stage number into the controller's entry. The
    // number picture starts as keep.svg and has a list of three others, so an untouched picture
    // can be told from a chosen one. Each call overwrites the same scene file.
    write_content("scenes/R.json", R"({"objects": [
      {"name": "Controller", "children": [{"name": "GameController",
        "components": [{"type": "FakeGameController", "StageNo": )" + std::to_string(stage) + R"(}]}]},
      {"name": "Canvas", "rect": {"fill": true}, "children": [
        {"name": "Nextbtn", "rect": {"xywh": [0, 0, 200, 100]}, "components": [{"type": "Image"}, {"type": "Button"}, {"type": "Nextbtn"}]},
        {"name": "Titlebtn", "rect": {"xywh": [300, 0, 200, 100]}, "components": [{"type": "Image"}, {"type": "Button"}, {"type": "Titlebtn"}]},
        {"name": "Num", "rect": {"xywh": [0, 200, 100, 100]},
         "components": [{"type": "Image", "src": "art/keep.svg"}, {"type": "Stagenum", "stagenums": ["art/n1.svg", "art/n2.svg", "art/n3.svg"]}]}]}
    ]})");
    if (!load("R")) return false;
    frames(1);
    return true;
  }
  FakeGameController* controller() { return find("/Controller/GameController")->get_component<FakeGameController>(); }
};

TEST_F(ResultWindow, EachButtonCallsTheControllerOnlyOnce) {
  ASSERT_TRUE(load_window(2));
  for (auto* b : {"/Canvas/Nextbtn", "/Canvas/Titlebtn"}) {
    ASSERT_TRUE(tap(b));
    EXPECT_TRUE(has_se(queued_se(), "up"));
    frames(1);
    // The result of this tap is left open, as a disabled button may not take it. What counts is
    // the list below: four taps, but one call from each button.
    tap(b);
    EXPECT_FALSE(find(b)->get_component<engine::Button>()->interactable) << b;
  }
  EXPECT_EQ(controller()->calls, (std::vector<std::string>{"NextStage", "GoTitle"}));
}

TEST_F(ResultWindow, TheStageNumberPictureIsTheClearedStages) {
  // Stage n takes picture n of the list, so 3 gives n3.svg. 0 and 4 lie just outside the three
  // entries and must leave the picture as the scene set it.
  struct Case {
    int stage;
    const char* picture;
  } cases[] = {{1, "art/n1.svg"}, {3, "art/n3.svg"}, {0, "art/keep.svg"}, {4, "art/keep.svg"}};
  for (auto& c : cases) {
    ASSERT_TRUE(load_window(c.stage));
    EXPECT_EQ(find("/Canvas/Num")->get_component<engine::Image>()->src, c.picture) << "stage " << c.stage;
  }
}

// ---------------------------------------------------------------- decorations

TEST_F(Screens, TheTitleCloudsDriftLeftAndAlwaysFillTheSky) {
  ASSERT_TRUE(load("TitleScene"));
  frames(1);
  Object* clouds = find("/Title/Clouds");
  auto* scroll = clouds->get_component<engine::ScrollRect>();
  auto* list = clouds->get_component<engine::LoopListView>();
  EXPECT_FALSE(scroll->enabled()) << "the player cannot drag the sky";
  const float x0 = find("/Title/Clouds/Content")->rect().pos.x;
  const int n = 60 * 60;  // a minute: several stretches of sky pass by
  frames(n);
  const float x1 = find("/Title/Clouds/Content")->rect().pos.x;
  // At 0.35 a frame, 3600 frames make 1260 units to the left. The tolerance of 0.5 leaves room for
  // rounding that adds up over so many small steps.
  EXPECT_NEAR(x0 - x1, 0.35f * n, 0.5f) << "one step a frame";
  // The stretches on display cover the whole width of the sky, side by side.
  auto shown_items = list->shown_items();
  ASSERT_FALSE(shown_items.empty());
  // Turns the visible width into the content's own coordinates. With the content moved to x =
  // -1260, the view begins at 1260 there and ends one view width further on.
  const float left = -x1, right = left + clouds->size().x;
  // The first stretch must begin at or before the left edge and the last must end at or after the
  // right one, or a gap would show.
  EXPECT_LE(shown_items.front().item->rect().pos.x, left);
  EXPECT_GE(shown_items.back().item->rect().pos.x + shown_items.back().item->size().x, right);
  // After a minute of drifting the content still holds at most four stretches, so old ones must
  // not pile up as new ones come in.
  EXPECT_LE(find("/Title/Clouds/Content")->child_count(), 4u);
}

TEST_F(Screens, TheLightBeamsSwingToAndFroForEver) {
  ASSERT_TRUE(load("StageSelectScene"));
  // Both beams start at -20 and turn 10 degrees a second in opposite directions: three seconds
  // take them to -50 and 10, six to the far ends at -80 and 40. Then they swing back, so a full
  // round lasts 12 seconds. That is why 12.5 repeats the values of 0.5, and 18.5 those of 6.5.
  struct Case {
    float at;  // seconds since the scene started
    float lite1, lite2;
  } cases[] = {{0.5f, -20, -20}, {3.5f, -50, 10}, {6.5f, -80, 40}, {9.5f, -50, 10}, {12.5f, -20, -20}, {18.5f, -80, 40}};
  float now = 0;
  for (auto& c : cases) {
    // The table holds times since the start while advance takes a step, so only the difference is
    // run: from 0.5 to 3.5 that is 3 seconds.
    advance(c.at - now);
    now = c.at;
    EXPECT_NEAR(find("/StageSelect/Lite/lite1")->rect().rotation, c.lite1, 1.f) << c.at << " s";
    EXPECT_NEAR(find("/StageSelect/Lite/lite2")->rect().rotation, c.lite2, 1.f) << c.at << " s";
  }
}

}  // namespace
}  // namespace stage_testing
