#pragma once
// The fixture of the dialogue and hint tests: a small scene of their own (the controllers, an
// interface with the header, item box and move buttons, the story prefabs), serif and hint
// sheets given by each test through the resource bundle, a state database seeded from small
// sheets, a stage-script stand-in on "GAME" that writes down the stage messages it receives,
// and the simulated ad network with instant loads and one-second ads.
#include "engine/core/registry.hpp"
#include "engine/platform/ad_network.hpp"
#include "game/ads/video_ads.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/story/hint_controller.hpp"
#include "game/story/serif_controller.hpp"
#include "support/engine_fixture.hpp"

#include <functional>
#include <string>
#include <vector>

namespace story_testing {

// Stands in for the stage scripts on "GAME".
class StageJournal : public engine::Component {
 public:
  MZ_SCRIPT(StageJournal, engine::Component);
  std::vector<std::string> got;
  bool throws = false;
  void SerifAreaCloseEvent() { got.push_back("SerifAreaCloseEvent"); }
  void SerifShowFinishrow(int row) { got.push_back("SerifShowFinishrow(" + std::to_string(row) + ")"); }
  void Stage_Event() {
    if (throws) throw std::runtime_error("Stage_Event fails");
    got.push_back("Stage_Event");
  }
  void Stage_End() { got.push_back("Stage_End"); }
  static void bind(engine::Binder<StageJournal>& b);
};
// A second receiver on "GAME", tried when the first one throws.
class StageJournal2 : public StageJournal {
 public:
  MZ_SCRIPT(StageJournal2, StageJournal);
  static void bind(engine::Binder<StageJournal2>& b);
};

class StoryFixture : public testing_support::EngineFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the scene with these sheets in the bundle ("STAGE", "HINT"), stage `stage` chosen.
  void start(const std::string& serif_sheet, const std::string& hint_sheet = "label,hint,picture,answer\n",
             int stage = 1);
  // The state tables, seeded before start() from these sheet texts (defaults: one stage row per
  // stage, no objects, no checkpoints).
  std::string objects_sheet = "name_jp,name,stat,section_data,action_data,trigger_data\n";
  std::string progress_sheet = "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n";

  game::SerifController* serif() const;
  game::HintController* hints() const;
  game::GameController* gc() const;
  game::QueryManagerScript* qm() const;
  StageJournal* stage() const;
  bool shown(const std::string& path) const;
  std::string text_of(const std::string& path) const;
  bool tap_area();
  // Sound effects waiting in the sound manager's queue.
  std::vector<std::string> queued_se() const;
  void settle_ads();
  // Plays the rewarded ad on screen: to its end (then closed), or closed at once.
  void watch_ad(bool to_the_end);
  // Conversations seen through the game controller's relay: progress rows and end rows.
  std::vector<int> now_rows, finish_rows;
  void listen();

  static constexpr const char* kPanel = "/Canvas/SerifWindow/SerifArea";
  static constexpr const char* kLine = "/Canvas/SerifWindow/SerifArea/Panel/Text";
  static constexpr const char* kNameTag = "/Canvas/SerifWindow/SerifArea/NameTag";
  static constexpr const char* kChars = "/Canvas/SerifWindow/Chars";
  static constexpr const char* kHint = "/Canvas/HintWindow";
};

}  // namespace story_testing
