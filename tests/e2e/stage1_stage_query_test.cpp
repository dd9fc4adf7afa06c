// The stage loader's rewind and replay, the start of a stage, and the wind chime of the living
// room.
#include "support/stage1_scene.hpp"

#include "engine/audio/audio.hpp"
#include "engine/platform/bundle.hpp"
#include "game/data/main_resources.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/sql.hpp"
#include "game/stages/stage1.hpp"

namespace stage_testing {
namespace {

// Checks that starting a stage wipes the stored object states and then replays the progress rows
// of the earlier stages, so that the result does not depend on what was played before. Some tests
// leave states in the database first and start a stage normally. Others swap in a small progress
// sheet and call the loader directly through replay(), after a stage has been started. The chime
// test instead counts rings in the audio system's records, which have to be cleared before each
// stretch that is measured.
class Stage1StageQuery : public Stage1Scene {
 protected:
  void TearDown() override {
    game::MainResources::instance().reset();  // the next test reads the shipped bundle again
    Stage1Scene::TearDown();
  }
  // Puts a progress sheet of the test's own into the resource bundle.
  void use_progress_sheet(const std::string& text) {
    const auto file = data_dir / "myresources";
    // The sheet is written to a file and opened again, so it reaches the loader through the
    // ordinary bundle reader.
    ASSERT_TRUE(engine::Bundle::write(file, {{"PROGRESS", text}}));
    auto bundle = engine::Bundle::open(file);
    ASSERT_TRUE(bundle);
    game::MainResources::instance().set_bundle(std::move(*bundle));
  }
  void replay(int stage) {
    // Lowered first, so that finding it raised later proves that this very replay has finished.
    game()->recieveStageQuery = false;
    engine::call_first(find("/Controller/StageQuery"), "init_stagequery", {stage});
  }
  int bells() const {
    int n = 0;
    // Each comparison adds 1 or 0, so n is the number of rings since the records were last
    // cleared.
    for (auto& r : engine::AudioSystem::instance().records()) n += r.action == "play" && r.clip == "bell";
    return n;
  }
};

TEST_F(Stage1StageQuery, StageTwoStartsFromStageOneSolvedWhateverWasPlayedBefore) {
  {
    // The inner scope ends these objects before the stage starts and works with the stored states
    // itself.
    game::SqlDatabase db(data_dir);
    game::QueryManager q(&db);
    q.UpdObjectData("c_cat", "CHECK");  // left over from another visit
    // The opposite of what stage 2 needs: the replay has to turn it into ENABLE, while c_cat has
    // to become empty again.
    q.UpdObjectData("a_senpuki", "");
  }
  start_stage(2, false);
  const struct {
    const char* name;
    const char* state;
  } expected[] = {{"a_senpuki", "ENABLE"}, {"item_cable", "USED"}, {"a_kibako_inputbox", "OPEN"}, {"st01_eat_lunch", "CHECK"},
                  {"item_pod", "USED"},    {"item_chopsticks_04", "USED"}, {"a_fan", "CHECK"},       {"c_cat", ""}};
  for (auto& e : expected) EXPECT_EQ(qm()->GetObjectData(e.name), e.state) << e.name;
  // The looks follow the states: the box stands open and empty, the small fan is off.
  const std::string shelf = std::string(kUpWindow) + "/Hiddens/WinA/w_a_tana/";
  EXPECT_TRUE(find(shelf + "kibako_opened")->active_self());
  EXPECT_EQ(find(shelf + "item_cable"), nullptr);
  // (Stage 2 starts in the garden: the living room is not a page of the scroll view then.)
  engine::Object& a = area("A")->obj();
  EXPECT_TRUE(a.find_path("a_fan/fan_off")->active_self());
  EXPECT_FALSE(a.find_child("a_tray")->active_self());
  EXPECT_FALSE(a.find_child("st01_next")->active_self());
}

TEST_F(Stage1StageQuery, StageOneReplaysNothingAndStartsAtOnce) {
  {
    game::SqlDatabase db(data_dir);
    game::QueryManager(&db).UpdObjectData("a_senpuki", "ENABLE");
  }
  start_stage(1, false);
  EXPECT_EQ(qm()->GetObjectData("a_senpuki"), "");
  // The loader's closing log line is missing because stage 1 has no earlier stage to replay.
  EXPECT_FALSE(logged("stagequery終わり"));
  EXPECT_NE(find("/GAME")->get_component<game::Stage1>(), nullptr);
}

TEST_F(Stage1StageQuery, OnlyRowsOfEarlierStagesAreReplayed) {
  start_stage(1, false);
  // With replay(3) the rows whose stage_no is 1 or 2 apply. The unreadable "two" skips only its
  // own row: item_pod, which comes after it, is still applied.
  use_progress_sheet(
      "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n"
      "a_fan,CHECK,9,9,9,1,1\n"
      "item_cable,USED,9,9,9,2,2\n"
      "a_senpuki,ENABLE,9,9,9,3,3\n"
      "st01_set_lunch,CHECK,9,9,9,4,two\n"
      "item_pod,USED,9,9,9,5,2\n");
  // No row of this sheet sets this state, so only the rewind can empty it.
  qm()->UpdObjectDataWithoutProgress("st01_eat_lunch", "CHECK");
  replay(3);
  EXPECT_EQ(qm()->GetObjectData("a_fan"), "CHECK");
  EXPECT_EQ(qm()->GetObjectData("item_cable"), "USED");
  EXPECT_EQ(qm()->GetObjectData("item_pod"), "USED");
  EXPECT_EQ(qm()->GetObjectData("a_senpuki"), "") << "stage 3's own rows wait for stage 3";
  EXPECT_EQ(qm()->GetObjectData("st01_set_lunch"), "") << "a stage that is no number is skipped";
  EXPECT_EQ(qm()->GetObjectData("st01_eat_lunch"), "") << "everything is rewound first";
  advance(0.9f);
  EXPECT_TRUE(game()->recieveStageQuery);
}

TEST_F(Stage1StageQuery, ARowWithoutAHintNumberStopsTheReplayButTheStageStillStarts) {
  start_stage(1, false);
  // The second row leaves STAGE empty. All three rows belong to stage 1 and would count for
  // replay(2), so item_pod staying empty shows that the replay broke off before the third row.
  use_progress_sheet(
      "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n"
      "a_fan,CHECK,9,9,9,1,1\n"
      "item_cable,USED,9,9,9,,1\n"
      "item_pod,USED,9,9,9,2,1\n");
  replay(2);
  EXPECT_EQ(qm()->GetObjectData("a_fan"), "CHECK");
  EXPECT_EQ(qm()->GetObjectData("item_pod"), "");
  EXPECT_TRUE(logged("STAGE_QUERY STAGEにnullがある"));
  advance(0.9f);
  EXPECT_TRUE(game()->recieveStageQuery);
}

TEST_F(Stage1StageQuery, TheLivingRoomRingsOneChimeAndLeavingItStopsIt) {
  enter(1);
  auto* stage = find("/GAME")->get_component<game::Stage1>();
  // Forgets rings from entering the stage, so only the next stretch is counted.
  engine::AudioSystem::instance().clear_records();
  for (int i = 0; i < 4; ++i) stage->OnMovedScreen(0);  // area A shown again and again
  // If every call had started a loop of its own, more than one ring would be recorded here.
  advance(5.05f);
  EXPECT_EQ(bells(), 1) << "one loop: one ring within the first five seconds";
  stage->OnMovedScreen(1);
  EXPECT_FALSE(stage->IsBellSound);
  // Cleared after leaving the room, so a ring in the next ten seconds could only come from a loop
  // that kept running.
  engine::AudioSystem::instance().clear_records();
  advance(10.f);
  EXPECT_EQ(bells(), 0);
}

}  // namespace
}  // namespace stage_testing
