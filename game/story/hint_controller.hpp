#pragma once
// HintController: the hint window of the stage scene. It shows the hint and, where the hint
// sheet has one, the answer for exactly one puzzle, the stage's current checkpoint
// (QueryManager::GetNoClearHintno). Both start locked and are unlocked by a rewarded video ad;
// the unlock is stored for the checkpoint's hint number, so it stays. The sheet "HINT" is
// loaded once per scene, right after the dialogue sheet; the view is rebuilt every time the
// game controller opens the window.
//
// A checkpoint with an answer goes through three visible states: hint locked (only the hint
// tab, with the ad overlay "box"), hint unlocked (both tabs; the answer tab shows its own
// overlay "box_kotae" until the answer is bought), answer unlocked. A checkpoint without an
// answer shows the hint page alone, without tabs.
//
// Scene references left unset are found under the scene object "HintWindow" by name when the
// script wakes (the hint_window prefab has them all). The ad results arrive on the main thread;
// the reactions that touch the window are posted to the main thread again, as for any
// callback that may come from elsewhere. Main thread only.
//
// HintTab: the small script of a tab button (its kind and its two pictures).
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/ads/video_ads.hpp"
#include "game/data/csv_reader.hpp"
#include "game/story/serif_sheet.hpp"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Text;
class ScrollRect;
class Image;
}  // namespace engine

namespace game {

class GameController;
class QueryManagerScript;
class HttpCsvLoader;

namespace hint_col {
inline constexpr size_t Label = 0;
inline constexpr size_t Hint = 1;
inline constexpr size_t Picture = 2;
inline constexpr size_t Answer = 3;
}  // namespace hint_col

class HintController : public engine::Component {
 public:
  MZ_SCRIPT(HintController, engine::Component);
  HintController();
  ~HintController() override;

  // Scene references.
  engine::Object* HintWindow = nullptr;
  engine::Object* Content = nullptr;
  engine::Object* AnswerTextContent = nullptr;
  engine::Object* AnswerView = nullptr;
  engine::ScrollRect* ContentScrollRect = nullptr;
  engine::Object* Front = nullptr;
  engine::Object* box = nullptr;
  engine::Object* box_kotae = nullptr;
  engine::Object* HintErrWindow = nullptr;
  engine::Object* HintTabBtn = nullptr;
  engine::Object* KotaeTabBtn = nullptr;
  engine::Object* MiruBtn = nullptr;
  engine::Object* MinaiBtn = nullptr;
  engine::Object* KotaeBtn = nullptr;
  engine::Object* KotaeMinaiBtn = nullptr;
  engine::Object* CloseBtn = nullptr;
  engine::Object* RemoveAdsBtn = nullptr;
  engine::Text* HintText = nullptr;
  QueryManagerScript* queryManager = nullptr;
  GameController* gameController = nullptr;

  // State.
  SheetRows res;
  std::vector<std::string> progresslist, hintlist, answerlist, answertxtlist;
  int hint_no = 0;
  int isHint = 9;
  int isAnswer = 9;
  bool isnowshow_hint = true;
  bool isHintReward = false;
  bool isKotaeReward = false;
  bool isPrepareWait = false;

  void HintLoad();
  void CSVHintLoaded(const std::string& csvtext);
  void CsVHintLoadedMake();
  void Init();
  void RewardCall();
  void RewardHandler(VideoAds* sender, VideoAds::REWARD_RESULT result);
  void HintErrWindowClose();
  void ChangeAdsHintText();
  void push_Hint_tabbtn();
  void push_Kotae_tabbtn();
  void Rewardok();

  // Whether the current row has an answer text.
  bool has_answer() const { return !answertxtlist.empty(); }

  void awake() override;
  void start() override;
  static void bind(engine::Binder<HintController>& b);

 private:
  void find_scene_objects();
  void wire_buttons();
  engine::Routine PrepareWait();
  int stage_no() const;
  void show_content(engine::Object* page);
  void set_tab_marker(bool hint_tab);
  void show_err_window();

  CSVReader csvreader_;
  std::unique_ptr<HttpCsvLoader> loader_;
  bool wired_ = false;
};

class HintTab : public engine::Component {
 public:
  MZ_SCRIPT(HintTab, engine::Component);
  enum class HintType { Hint = 0, Answer = 1, Close = 2, None = 3 };
  HintType type = HintType::None;
  std::string active;    // picture of the selected tab
  std::string inactive;  // picture of the other tab
  void updateSprite(bool state, bool se);
  static void bind(engine::Binder<HintTab>& b);
};

}  // namespace game
