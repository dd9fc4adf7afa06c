// The per-stage name tables against the stage scripts' bindings: what the content checker runs.
#include "game/stages/stage_names.hpp"

#include "engine/core/scene.hpp"
#include "game/app/registration.hpp"
#include "support/engine_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace game {
namespace {

class StageNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool registered = false;
    if (!registered) register_all_types();
    registered = true;
  }
  static bool names(const std::vector<std::string>& problems, const std::string& needle) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(needle) != std::string::npos; });
  }
};

TEST_F(StageNames, TheGamesTablesMatchTheRegisteredStageScripts) {
  EXPECT_EQ(check_stage_names(all_stage_names()), std::vector<std::string>{});
}

TEST_F(StageNames, AMisspeltFlagOrEventIsNamedWithItsStageScript) {
  const StageName table[] = {
      {1, "openPod", StageName::Kind::flag},        // bound with member<>: fine
      {1, "openPood", StageName::Kind::flag},       // misspelt
      {1, "LunchEvent02", StageName::Kind::event},  // fine
      {1, "LunchEvnt02", StageName::Kind::event},   // misspelt
      {1, "IsBellSound", StageName::Kind::flag},    // inherited from StageCommon: fine
      {9, "anything", StageName::Kind::flag},       // Stage9 is not written yet: not checked
  };
  const auto problems = check_stage_names(table);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_TRUE(names(problems, "Stage1 has no flag \"openPood\""));
  EXPECT_TRUE(names(problems, "Stage1 has no event \"LunchEvnt02\""));
}

class StageFlags : public testing_support::EngineFixture {};

TEST_F(StageFlags, AFlagIsReadAndWrittenOnItsOwnStageOnly) {
  engine::Object* root = engine::SceneManager::instance().create_root("GAME");
  engine::Component* stage1 = engine::Registry::instance().add_to(root, "Stage1");
  ASSERT_NE(stage1, nullptr);
  const StageName openPod{1, "openPod", StageName::Kind::flag};
  set_stage_flag(stage1, openPod, true);
  EXPECT_TRUE(stage_flag_set(stage1, openPod));
  // A flag of stage 8 asked of stage 1's script, or of no script, is unset and never written.
  set_stage_flag(stage1, stage_names::st8::ballGet, true);
  EXPECT_FALSE(stage_flag_set(stage1, stage_names::st8::ballGet));
  EXPECT_EQ(stage_flag_int(nullptr, stage_names::st4::papaEvent), 0);
}

}  // namespace
}  // namespace game
