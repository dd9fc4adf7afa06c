/*
 * Shows the hint and the answer for the player's current checkpoint, each locked until a reward
 * video has been watched. HintLoad gets the sheet, CsVHintLoadedMake picks the row and fills the
 * window, and Init sets the lock cards from the progress kept by the query manager. A button notes
 * which of the two is wanted before RewardCall; the video's result comes back through
 * RewardHandler, which posts Rewardok to the main thread. The view methods share hint_no, isHint,
 * isAnswer and isnowshow_hint, the last telling which tab is in front.
 */
#include "game/story/hint_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/scroll.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/data/records.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/util/by_name.hpp"

namespace game {

namespace {
constexpr const char* kCh = "game";

// Null and destroyed objects are passed over, so the view code below can switch parts of the
// window without checking each one.
void set_active(engine::Object* o, bool on) {
  if (engine::alive(o)) o->set_active(on);
}
engine::Button* button_of(engine::Object* o) { return engine::alive(o) ? o->get_component<engine::Button>() : nullptr; }
engine::Object* tab_on(engine::Object* tab) { return engine::alive(tab) ? tab->find_child("tab_on") : nullptr; }
}  // namespace

HintController::HintController() = default;
HintController::~HintController() = default;

// ---------------------------------------------------------------- set-up
void HintController::awake() {
  // With the bundle the sheet is at hand at once; a remote sheet sets this when it arrives.
  isPrepareWait = AppSettings::current().isHintLoadType == HintLoadType::Local;
  find_scene_objects();
}

void HintController::start() {
  // Repeats the search made in awake for whatever was not in the scene at that time.
  find_scene_objects();
  if (engine::alive(Content) && !engine::alive(HintText)) HintText = Content->get_component<engine::Text>();
  wire_buttons();
}

void HintController::find_scene_objects() {
  auto& sm = engine::SceneManager::instance();
  // Fields that still point to a living object are left alone, here and below. References bound
  // from the scene are thus kept, and the method can be called again at little cost.
  if (!engine::alive(gameController)) gameController = sm.find_component<GameController>(true);
  if (!engine::alive(queryManager)) queryManager = sm.find_component<QueryManagerScript>(true);
  if (!engine::alive(HintWindow)) HintWindow = sm.find_any("HintWindow");
  // The remaining objects are searched for beneath the window, so without it there is nothing more
  // to find.
  if (!engine::alive(HintWindow)) return;
  auto find = [this](engine::Object*& field, const char* name) {
    if (!engine::alive(field)) field = HintWindow->find_descendant(name);
  };
  find(Content, "Content");
  find(AnswerTextContent, "AnswerTextContent");
  find(AnswerView, "AnswerView");
  find(Front, "Front");
  find(box, "box");
  find(box_kotae, "box_kotae");
  find(HintErrWindow, "HintErrWindow");
  find(HintTabBtn, "HintTabBtn");
  find(KotaeTabBtn, "KotaeTabBtn");
  find(MiruBtn, "MiruBtn");
  find(MinaiBtn, "MinaiBtn");
  find(KotaeBtn, "KotaeBtn");
  find(KotaeMinaiBtn, "KotaeMinaiBtn");
  find(CloseBtn, "CloseBtn");
  if (!engine::alive(ContentScrollRect))
    if (engine::Object* s = HintWindow->find_descendant("ContentScrollRect")) ContentScrollRect = s->get_component<engine::ScrollRect>();
  if (engine::alive(Content) && !engine::alive(HintText)) HintText = Content->get_component<engine::Text>();
}

void HintController::wire_buttons() {
  // The wiring is done once, so the window's buttons must have been found before this call; a
  // button found later gets no handler from here.
  if (wired_) return;
  wired_ = true;
  auto on = [this](engine::Object* o, const char* tag, std::function<void()> fn) {
    if (engine::Button* b = button_of(o)) b->on_click.once({this, tag}, std::move(fn));
    else engine::log::error(kCh, "HintController: the hint window has no button \"{}\"", tag);
  };
  on(MiruBtn, "MiruBtn", [this] {
    // Rewardok reads this pair when the video has ended, so exactly one of the two is set, and
    // before RewardCall.
    isHintReward = true;
    isKotaeReward = false;
    RewardCall();
    set_active(tab_on(KotaeTabBtn), false);
  });
  on(KotaeBtn, "KotaeBtn", [this] {
    isKotaeReward = true;
    isHintReward = false;
    RewardCall();
  });
  // Closing goes through the game controller where there is one; hiding the window directly is the
  // fallback.
  auto close = [this] {
    if (engine::alive(gameController)) gameController->HintWindowClose();
    else set_active(HintWindow, false);
  };
  on(CloseBtn, "CloseBtn", close);
  on(MinaiBtn, "MinaiBtn", close);
  on(HintTabBtn, "HintTabBtn", [this] { push_Hint_tabbtn(); });
  // Declining the answer leads back to the hint and leaves the window open, unlike MinaiBtn, which
  // closes it.
  on(KotaeMinaiBtn, "KotaeMinaiBtn", [this] { push_Hint_tabbtn(); });
  on(KotaeTabBtn, "KotaeTabBtn", [this] { push_Kotae_tabbtn(); });
}

int HintController::stage_no() const {
  StageManager* sm = StageManager::Find();
  return sm ? sm->stageno : 0;
}

// ---------------------------------------------------------------- loading
void HintController::HintLoad() {
  find_scene_objects();
  engine::log::info(kCh, "ヒント読み込み開始");
  const HintLoadType type = AppSettings::current().isHintLoadType;
  if (type == HintLoadType::Remote) {
    if (!loader_) loader_ = std::make_unique<HttpCsvLoader>(nullptr, AppSettings::current().SHEET_URL);
    // The stage loader writes PROGRESS to this same class-wide name, so it has to be set anew
    // before each hint load.
    HttpCsvLoader::SHEET_NAME = "HINT";
    loader_->HintCompleteHandler.once({this, "CSVHintLoaded"}, [this](const std::string& text) {
      if (loader_) loader_->HintCompleteHandler.remove({this, "CSVHintLoaded"});
      CSVHintLoaded(text);
    });
    loader_->CSVHintLoadStart();
  } else if (type == HintLoadType::Local) {
    MainResources& bundle = MainResources::instance();
    bundle.loadResource();
    engine::log::info(kCh, "MainController.myresources hint = {}",
                      bundle.myresources ? bundle.myresources->name() : std::string(MainResources::kBundleName));
    // A bundle without a HINT sheet is read as empty text; the row check in CsVHintLoadedMake
    // deals with a checkpoint that then has no row.
    const std::string text = bundle.text("HINT").value_or(std::string());
    res = csvreader_.ParseCSV(text);
    engine::log::info(kCh, "res ===={}", text);
  }
  progresslist.clear();
  hintlist.clear();
  answerlist.clear();
  answertxtlist.clear();
  if (type == HintLoadType::Local) CsVHintLoadedMake();
  start_routine(PrepareWait(), "PrepareWait");
}

engine::Routine HintController::PrepareWait() {
  for (;;) {
    // Looks at the flag every 0.1 seconds, builds the view when it is true and then ends. For a
    // remote sheet the flag is set by CSVHintLoaded; as long as it stays false the routine goes on
    // waiting.
    engine::log::info(kCh, "isPrepareWait === {}", isPrepareWait);
    if (isPrepareWait) {
      CsVHintLoadedMake();
      co_return;
    }
    co_await engine::wait_seconds(0.1f);
  }
}

void HintController::CSVHintLoaded(const std::string& csvtext) {
  engine::log::info(kCh, "{}", csvtext);
  res = csvreader_.ParseCSV(csvtext);
  // Set after parsing, so that PrepareWait finds the new rows in res once it sees the flag.
  isPrepareWait = true;
}

// ---------------------------------------------------------------- the view
void HintController::show_content(engine::Object* page) {
  if (!engine::alive(ContentScrollRect) || !engine::alive(page)) return;
  // The hint and the answer share one scroll view. Scrolling is stopped before the position is
  // reset, so that a swipe still running on the old page does not carry the new one along.
  ContentScrollRect->content = page;
  ContentScrollRect->stop_movement();
  ContentScrollRect->set_content_position({0, 0});
}

void HintController::set_tab_marker(bool hint_tab) {
  set_active(tab_on(HintTabBtn), hint_tab);
  set_active(tab_on(KotaeTabBtn), !hint_tab);
}

void HintController::CsVHintLoadedMake() {
  find_scene_objects();
  // The lists are rebuilt from nothing on each call; otherwise front() would go on returning the
  // text of an earlier checkpoint.
  progresslist.clear();
  hintlist.clear();
  answerlist.clear();
  answertxtlist.clear();
  const int stage = stage_no();
  const int n = engine::alive(queryManager) ? queryManager->GetNoClearHintno(stage) : 0;
  hint_no = n;
  // n is used directly as a row index counted from 0: with 12 rows, 11 is the last valid value and
  // 12 goes to the error branch.
  if (n >= 0 && size_t(n) < res.size()) {
    // The hint is added even when its cell is empty, so the message that there is no hint stands
    // for a missing row, not for an empty cell. Label, picture and answer are added only when they
    // hold text.
    hintlist.push_back(sheet_cell(res, size_t(n), hint_col::Hint));
    if (const auto& label = sheet_cell(res, size_t(n), hint_col::Label); !label.empty()) progresslist.push_back(label);
    if (const auto& pic = sheet_cell(res, size_t(n), hint_col::Picture); !pic.empty()) {
      answerlist.push_back(pic);
      engine::log::info(kCh, "line === 2 ==== {}", pic);
    }
    if (const auto& ans = sheet_cell(res, size_t(n), hint_col::Answer); !ans.empty()) answertxtlist.push_back(ans);
  } else {
    // The hint sheet and the progress sheet disagree; the window says so rather than showing
    // another puzzle's hint.
    engine::log::error(kCh, "HINT sheet: no row {} for the current checkpoint of stage {} (the sheet has {} rows)", n, stage,
                       res.size());
  }
  const std::string hint = hintlist.empty() ? std::string() : hintlist.front();
  engine::log::info(kCh, "hint0 === {}", hint);
  if (engine::alive(HintText)) HintText->text = hintlist.empty() ? "いまは ヒントが ありません。" : hint;

  if (has_answer()) {
    engine::log::info(kCh, "4444");
    // front() needs a filled list, so has_answer() must not be true while answertxtlist is empty.
    if (engine::alive(AnswerTextContent))
      if (auto* t = AnswerTextContent->get_component<engine::Text>()) t->text = answertxtlist.front();
    // Without a query manager the hint counts as locked.
    isHint = engine::alive(queryManager) ? queryManager->GetProgressHint(n) : kFlagNotYet;
    // With the hint already open both tabs are offered. isnowshow_hint is not touched here, so
    // Init works with the tab that was in front before.
    if (isHint == kFlagDone) {
      engine::log::info(kCh, "5555");
      set_active(HintTabBtn, true);
      set_active(KotaeTabBtn, true);
      set_active(AnswerView, false);
      isAnswer = engine::alive(queryManager) ? queryManager->GetProgressAnswer(n) : kFlagNotYet;
      if (isAnswer == kFlagDone) engine::log::info(kCh, "8888");
      else engine::log::info(kCh, "9999");
    } else {
      engine::log::info(kCh, "6666");
      set_active(KotaeTabBtn, false);
      set_active(box_kotae, false);
      // A lone hint tab above the card says nothing its title does not: the tabs come together.
      set_active(HintTabBtn, false);
      set_tab_marker(true);
      // Init reads this: with the hint in front it hides AnswerView and leaves Front as the hint's
      // own lock state requires.
      isnowshow_hint = true;
    }
  } else {
    // Without an answer there is nothing to switch to, so both tabs go and the hint page is put
    // into the scroll view straight away.
    engine::log::info(kCh, "7777");
    set_active(HintTabBtn, false);
    set_active(KotaeTabBtn, false);
    set_active(AnswerTextContent, false);
    set_active(box_kotae, false);
    set_active(Content, true);
    isnowshow_hint = true;
    show_content(Content);
  }
  // Runs after the texts and tabs are set, since it has the last word on box and Front. The
  // controller is told afterwards, when the window is complete.
  Init();
  if (engine::alive(gameController)) gameController->CSVLoadHintComplete();
}

void HintController::Init() {
  const int stage = stage_no();
  if (engine::alive(queryManager)) {
    // The states are read again because Rewardok calls this right after storing an unlocked hint.
    // Without a query manager the values already held are used.
    hint_no = queryManager->GetNoClearHintno(stage);
    isHint = queryManager->GetProgressHint(hint_no);
    isAnswer = queryManager->GetProgressAnswer(hint_no);
  }
  // box and Front exclude each other: the lock card while the hint is locked, the page once it is
  // open.
  if (isHint != kFlagDone) {
    set_active(Front, false);
    set_active(box, true);
  } else {
    set_active(box, false);
    set_active(Front, true);
  }
  const bool answer_locked = isAnswer != kFlagDone;
  // With the hint open and the answer locked, Front was just switched on above; if the answer tab
  // is in front it goes off again, leaving the page hidden behind the answer's lock. With the hint
  // tab in front AnswerView is hidden, whatever the answer's state. With an open answer in front
  // nothing changes.
  if (answer_locked && !isnowshow_hint) set_active(Front, false);
  else if (answer_locked || isnowshow_hint) set_active(AnswerView, false);
}

void HintController::push_Hint_tabbtn() {
  // The answer tab belongs to the states in which the hint is open: a tap on the hint tab while
  // the hint is locked must not bring it forward. Without it the hint tab goes too.
  const bool tabs = has_answer() && isHint == kFlagDone;
  set_active(HintTabBtn, tabs);
  set_active(KotaeTabBtn, tabs);
  set_tab_marker(true);
  set_active(box_kotae, false);
  set_active(AnswerView, false);
  // push_Kotae_tabbtn does not touch box, and this method brings the card back only while the hint
  // is still locked.
  if (isHint != kFlagDone) set_active(box, true);
  isnowshow_hint = true;
  set_active(Front, true);
  set_active(Content, true);
  set_active(AnswerTextContent, false);
  show_content(Content);
}

void HintController::push_Kotae_tabbtn() {
  set_active(HintTabBtn, true);
  set_active(KotaeTabBtn, true);
  set_tab_marker(false);
  // An open answer takes the place of the hint text inside Front. A locked one hides Front and
  // puts up the card box_kotae, whose question leads to the video.
  if (isAnswer == kFlagDone) {
    set_active(Front, true);
    set_active(AnswerTextContent, true);
    set_active(AnswerView, false);
    set_active(Content, false);
    show_content(AnswerTextContent);
  } else {
    set_active(box_kotae, true);
    set_active(Front, false);
    set_active(Content, false);
  }
  // Set in both cases, so that a later Init knows the answer tab is in front even while the answer
  // is locked.
  isnowshow_hint = false;
}

// ---------------------------------------------------------------- unlocking through a video ad
void HintController::show_err_window() {
  // The window is changed on the main thread. The posted function may run after this component is
  // gone, hence the check inside it.
  engine::post_to_main([this] {
    if (engine::alive(this)) set_active(HintErrWindow, true);
  });
}

void HintController::RewardCall() {
  VideoAds* ads = VideoAds::Instance();
  // When no video is ready the error window opens and nothing is unlocked.
  if (ads->isAvailable_Reward()) {
    VideoAds::RewardShow();
    ads->onRewardHandler.once({this, "RewardHandler"}, [this](VideoAds* s, VideoAds::REWARD_RESULT r) { RewardHandler(s, r); });
  } else {
    show_err_window();
  }
}

void HintController::RewardHandler(VideoAds* sender, VideoAds::REWARD_RESULT result) {
  // Taken off under the same key it was registered with, so each video gets a registration of its
  // own.
  if (engine::alive(sender)) sender->onRewardHandler.remove({this, "RewardHandler"});
  engine::log::info(kCh, "REWARD_RESULT === {}", VideoAds::name_of(result));
  switch (result) {
    case VideoAds::REWARD_RESULT::FAILED:
      show_err_window();
      break;
    case VideoAds::REWARD_RESULT::SUCESS:
      // Rewardok changes the window and the stored progress, so it is posted to the main thread
      // and skipped if the component has been destroyed by then.
      engine::post_to_main([this] {
        if (engine::alive(this)) Rewardok();
      });
      call_service("Utilitie", "FireLog", {std::string("RewardCall")});
      break;
    case VideoAds::REWARD_RESULT::STOP:
      break;  // closed early: the content stays locked, nothing is said
  }
}

void HintController::Rewardok() {
  engine::log::info(kCh, "Reward Sucess");
  set_active(Front, true);
  if (isHintReward) {
    set_active(box, false);
    // Must be stored before the Init call below, which reads isHint back from the query manager.
    // In the other order Init would still find the hint locked, put box up again and hide Front.
    if (engine::alive(queryManager)) queryManager->UpdProgressHint(hint_no);
    // Also needed before Init: with the answer still locked and this flag false, Init would hide
    // the page that has just been unlocked.
    isnowshow_hint = true;
    set_active(AnswerView, false);
    set_active(AnswerTextContent, false);
    set_active(Content, true);
    if (has_answer()) {
      set_active(HintTabBtn, true);
      set_active(KotaeTabBtn, true);
    }
    show_content(Content);
    Init();
  } else if (isKotaeReward) {
    set_active(box_kotae, false);
    set_active(AnswerTextContent, true);
    if (engine::alive(queryManager)) queryManager->UpdProgressAnswer(hint_no);
    // This branch does not go through Init, so the state is set by hand. Without it a return to
    // the answer tab would show the lock card again.
    isAnswer = kFlagDone;
    show_content(AnswerTextContent);
  }
}

void HintController::HintErrWindowClose() {
  SoundManager::Instance()->playSE("keyboard1");
  set_active(HintErrWindow, false);
}

void HintController::ChangeAdsHintText() {
  call_service("AdBanner", "BannerHide");
  call_service("AdBanner", "RectBannerHide");
  // find_scene_objects does not look for this button; it is filled through its binding, and when
  // unset the call has no effect.
  set_active(RemoveAdsBtn, false);
  // Gives null when the card, its "Text" child or the text component is missing, and the wording
  // is then left as it is.
  auto text_of = [](engine::Object* o) -> engine::Text* {
    engine::Object* t = engine::alive(o) ? o->find_child("Text") : nullptr;
    return t ? t->get_component<engine::Text>() : nullptr;
  };
  if (engine::Text* t = text_of(box)) t->text = "ヒントを見ますか？";
  if (engine::Text* t = text_of(box_kotae)) t->text = "答えを見ますか？";
}

void HintController::bind(engine::Binder<HintController>& b) {
  // These strings are the names by which the members are reached from outside, so they have to
  // stay the same even when a C++ member is renamed.
  b.ref<&HintController::HintWindow>("HintWindow")
      .ref<&HintController::Content>("Content")
      .ref<&HintController::AnswerTextContent>("AnswerTextContent")
      .ref<&HintController::AnswerView>("AnswerView")
      .ref<&HintController::ContentScrollRect>("ContentScrollRect")
      .ref<&HintController::Front>("Front")
      .ref<&HintController::box>("box")
      .ref<&HintController::box_kotae>("box_kotae")
      .ref<&HintController::HintErrWindow>("HintErrWindow")
      .ref<&HintController::HintTabBtn>("HintTabBtn")
      .ref<&HintController::KotaeTabBtn>("KotaeTabBtn")
      .ref<&HintController::MiruBtn>("MiruBtn")
      .ref<&HintController::MinaiBtn>("MinaiBtn")
      .ref<&HintController::KotaeBtn>("KotaeBtn")
      .ref<&HintController::KotaeMinaiBtn>("KotaeMinaiBtn")
      .ref<&HintController::CloseBtn>("CloseBtn")
      .ref<&HintController::RemoveAdsBtn>("RemoveAdsBtn")
      .ref<&HintController::queryManager>("queryManager")
      .ref<&HintController::gameController>("gameController")
      .method<&HintController::HintLoad>("HintLoad")
      .method<&HintController::CSVHintLoaded>("CSVHintLoaded")
      .method<&HintController::CsVHintLoadedMake>("CsVHintLoadedMake")
      .method<&HintController::Init>("Init")
      .method<&HintController::RewardCall>("RewardCall")
      .method<&HintController::HintErrWindowClose>("HintErrWindowClose")
      .method<&HintController::ChangeAdsHintText>("ChangeAdsHintText")
      .method<&HintController::push_Hint_tabbtn>("push_Hint_tabbtn")
      .method<&HintController::push_Kotae_tabbtn>("push_Kotae_tabbtn")
      .property<&HintController::hint_no>("hint_no")
      .property<&HintController::isHint>("isHint")
      .property<&HintController::isAnswer>("isAnswer")
      .property<&HintController::isnowshow_hint>("isnowshow_hint")
      .property<&HintController::isPrepareWait>("isPrepareWait");
}

// ---------------------------------------------------------------- HintTab
void HintTab::updateSprite(bool state, bool se) {
  // Passing se = false changes the picture without the button sound, for updates that do not come
  // from a tap.
  if (auto* img = obj().get_component<engine::Image>()) img->src = state ? active : inactive;
  if (se) SoundManager::Instance()->playSE("btn");
}

void HintTab::bind(engine::Binder<HintTab>& b) {
  // "type" names the component in a scene file, so the kind of tab is read as "tab_type".
  b.field<&HintTab::type>("tab_type")
      .field<&HintTab::active>("active")
      .field<&HintTab::inactive>("inactive")
      .method<&HintTab::updateSprite>("updateSprite");
}

}  // namespace game
