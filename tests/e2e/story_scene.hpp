#pragma once
// The fixture of the dialogue, hint and ad tests on real content: a data folder seeded from the
// shipped sheets, the "StoryTest" scene (the game's header and footer, the dialogue panel, the
// hint window, the controllers they talk to) with the serif and hint sheets loaded from the
// resource bundle, a stage script stand-in on "GAME" that records the stage messages it gets,
// and the simulated ad network initialised with instant, always-filled loads.
#include "engine/core/registry.hpp"
#include "engine/platform/ad_network.hpp"
#include "game/ads/video_ads.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/story/hint_controller.hpp"
#include "game/story/serif_controller.hpp"
#include "support/engine_fixture.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace story_testing {

// Stands in for a stage script on "GAME": writes down every stage message as "Name" or
// "Name(row)".
class StageMessages : public engine::Component {
 public:
  MZ_SCRIPT(StageMessages, engine::Component);
  std::vector<std::string> got;
  void SerifAreaCloseEvent() { got.push_back("SerifAreaCloseEvent"); }
  void SerifShowNowrow(int row) { got.push_back("SerifShowNowrow(" + std::to_string(row) + ")"); }
  void SerifShowFinishrow(int row) { got.push_back("SerifShowFinishrow(" + std::to_string(row) + ")"); }
  void OnStoryTestEvent() { got.push_back("OnStoryTestEvent"); }
  void OnStoryTestEnd() { got.push_back("OnStoryTestEnd"); }
  // Only the messages that are not row progress.
  std::vector<std::string> events() const;
  static void bind(engine::Binder<StageMessages>& b);
};

class StoryScene : public testing_support::EngineFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Seeds the three state tables of the data folder from the shipped sheets.
  void seed();
  game::SerifController* serif() const;
  game::HintController* hints() const;
  game::GameController* gc() const;
  game::QueryManagerScript* qm() const;
  StageMessages* stage() const { return stage_; }
  bool shown(const std::string& path) const;
  std::string text_of(const std::string& path) const;
  // Runs frames until `done` holds (at most `seconds` of game time); false when it never did.
  bool run_until(const std::function<bool()>& done, float seconds = 3.f);
  // Lets the ad network's thread finish and the main thread take what it posted.
  void settle_ads();
  // The row number of a conversation key in the shipped serif sheet.
  int row_of(const std::string& key) const;
  // The hint text of hint number n in the shipped hint sheet.
  std::string hint_row_text(int n) const;
  // Solves the current checkpoint of `stage` as play would: every open checkpoint of its hint
  // number (a hint may serve several) reaches its target state.
  void solve_current_checkpoint(int stage);

  static constexpr const char* kPanel = "/Canvas/SerifWindow/SerifArea";
  static constexpr const char* kLine = "/Canvas/SerifWindow/SerifArea/Panel/Text";
  static constexpr const char* kNameTag = "/Canvas/SerifWindow/SerifArea/NameTag";
  static constexpr const char* kChars = "/Canvas/SerifWindow/Chars";
  static constexpr const char* kHint = "/Canvas/HintWindow";

 private:
  StageMessages* stage_ = nullptr;
};

}  // namespace story_testing
