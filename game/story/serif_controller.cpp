/*
 * Plays conversations from a CSV sheet. The parsed rows are kept in one table; a key selects a
 * range of them, which is turned into parallel queues with one entry per step. The start of a
 * conversation, a tap and the end of a timed wait all lead to ShowScript, which completes the line
 * being typed, closes the panel when nothing is left, or plays the next entry. The sheet has to be
 * loaded before a conversation is started by key. A separate component at the end builds its lines
 * from a CSV named after the scene and only announces that they are ready.
 */
#include "game/story/serif_controller.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/ui/typewriter.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/util/by_name.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace game {

namespace {
constexpr const char* kCh = "dialogue";
// Seconds the tap area stays locked after a tap.
constexpr float kTapLimit = 0.2f;
constexpr float kFaceFade = 0.4f;

// The prefix is six characters long, which is why callers cut the method name out with substr(6):
// "event:Open" gives "Open".
bool starts_with_event(const std::string& e) { return e.starts_with("event:"); }

// Gives null for a dead object as well as for one without the component, so callers have to test
// the result before touching alpha.
engine::CanvasGroup* group_of(engine::Object* o) { return engine::alive(o) ? o->get_component<engine::CanvasGroup>() : nullptr; }

// Scene references may be unset or already destroyed; such an object is skipped silently, so the
// panel code can switch its parts without testing each one.
void set_active(engine::Object* o, bool on) {
  if (engine::alive(o)) o->set_active(on);
}
}  // namespace

SerifController::SerifController() = default;
SerifController::~SerifController() = default;

// ---------------------------------------------------------------- set-up
void SerifController::awake() { find_scene_objects(); }

void SerifController::start() {
  find_scene_objects();
  // The header, the item box and the move buttons are found under "UI" when the script starts.
  if (engine::Object* ui = engine::SceneManager::instance().find_any("UI")) {
    if (!engine::alive(UIHeader)) UIHeader = ui->find_child("UIHeader");
    if (!engine::alive(Itembox)) Itembox = ui->find_child("Itembox");
    if (!engine::alive(MoveBtns)) MoveBtns = ui->find_child("MoveArea");
  }
}

// Fills only references that are not alive, so it can be repeated at any time and never replaces
// one set in the scene. SerifArea has to be found before the parts that are searched for beneath
// it.
void SerifController::find_scene_objects() {
  auto& sm = engine::SceneManager::instance();
  if (!engine::alive(gameController)) gameController = sm.find_component<GameController>(true);
  if (!engine::alive(screenController)) screenController = sm.find_component<ScreenController>(true);
  if (!engine::alive(queryManager)) queryManager = sm.find_component<QueryManagerScript>(true);
  if (!engine::alive(SerifArea)) SerifArea = sm.find_any("SerifArea");
  if (engine::alive(SerifArea)) {
    if (!engine::alive(tapArea)) tapArea = SerifArea->find_child("Tap_area");
    if (!engine::alive(arrow)) arrow = SerifArea->find_descendant("Arrow");
    // Unless the scene names another object, the animated arrow is the same object as the panel's
    // arrow.
    if (!engine::alive(SerifArrow)) SerifArrow = arrow;
    if (!engine::alive(typewriter)) typewriter = SerifArea->get_component_in_children<engine::Typewriter>(true);
    if (!engine::alive(NameTagPlate)) NameTagPlate = SerifArea->find_descendant("NameTag");
    if (!engine::alive(NameTag) && engine::alive(NameTagPlate))
      if (engine::Object* t = NameTagPlate->find_child("Text")) NameTag = t->get_component<engine::Text>();
  }
  if (!engine::alive(Chars)) Chars = sm.find_any("Chars");
  // Without a list from the scene, every child of Chars becomes a portrait known by its object
  // name, the name that a "start:" or "end:" entry in the sheet has to use.
  if (FaceSources.empty() && engine::alive(Chars))
    for (auto& c : Chars->children()) FaceSources.push_back({c->name(), c.get()});
}

engine::Button* SerifController::tap_button() const {
  return engine::alive(tapArea) ? tapArea->get_component<engine::Button>() : nullptr;
}

void SerifController::wire_tap_area() {
  if (engine::Button* b = tap_button()) {
    b->on_click.once({this, "OnClickSerifArea"}, [this] { OnClickSerifArea(); });
  } else {
    engine::log::error(kCh, "SerifController: the dialogue panel has no \"Tap_area\" button; conversations cannot be advanced");
  }
  // Otherwise the first step of a conversation could be taken for a tap, with the tap sound and
  // the locked button that go with it.
  isSerifAreaTapEvent = false;
}

// ---------------------------------------------------------------- loading the sheet
void SerifController::loadSerif(int stagenum) {
  // The stage number is only logged; which sheet is loaded depends on the settings alone.
  engine::log::info(kCh, "loadSerif === {}", stagenum);
  _Start();
}

// Replaces the whole table, so row numbers taken from an earlier sheet lose their meaning. Faults
// are logged but do not stop the load.
void SerifController::parse_sheet(const std::string& text) {
  res = csvreader_.ParseCSV(text);
  // Faults that would only show during play are named now, with their rows.
  for (const std::string& fault : check_serif_sheet(res)) engine::log::error(kCh, "{}", fault);
}

// Starts loading according to the settings. A remote sheet arrives later through CSVLoaded, while
// a local one is parsed here and reported to the game controller before this function returns.
void SerifController::_Start() {
  find_scene_objects();
  const SerifLoadType type = AppSettings::current().isSerifLoadType;
  if (type == SerifLoadType::Remote) {
    engine::log::info(kCh, "セリフ読み込み開始");
    // The loader is made on the first remote load and reused afterwards, so the address is read
    // from the settings only that once.
    if (!loader_) loader_ = std::make_unique<HttpCsvLoader>(nullptr, AppSettings::current().SHEET_URL);
    loader_->CompleteHandler.once({this, "CSVLoaded"}, [this](const std::string& text) {
      // Taken off before the text is used: if CSVLoaded led to another load, removing the handler
      // afterwards would take away the one registered for that load.
      if (loader_) loader_->CompleteHandler.remove({this, "CSVLoaded"});
      CSVLoaded(text);
    });
    // The sheet name belongs to the loader class, not to this loader, so it has to be set right
    // before each start.
    HttpCsvLoader::SHEET_NAME = "STAGE";
    loader_->CSVLoadStart();
  } else if (type == SerifLoadType::Local) {
    MainResources& bundle = MainResources::instance();
    bundle.loadResource();
    engine::log::info(kCh, "MainController.myresources == {}", bundle.myresources ? bundle.myresources->name()
                                                                                    : std::string(MainResources::kBundleName));
    // A missing bundle or sheet is logged by the bundle; the stage still starts, and every
    // conversation then behaves as if its key were not in the sheet.
    parse_sheet(bundle.text("STAGE").value_or(std::string()));
    if (engine::alive(gameController)) gameController->CsvLoadFinish();
  }
  wire_tap_area();
}

void SerifController::CSVLoaded(const std::string& csvtext) {
  // The rows must be in place before CsvLoadFinish, which tells the game controller that the sheet
  // is ready.
  parse_sheet(csvtext);
  find_scene_objects();
  if (engine::alive(gameController)) gameController->CsvLoadFinish();
}

// ---------------------------------------------------------------- building a conversation
void SerifController::clear_queues() {
  // Entries at the same position in these queues describe one step. ShowScript tests only
  // dialogueLines for emptiness and then pops them all, so code that adds to one must add to every
  // other.
  dialogueLines.clear();
  nowposLines.clear();
  eventqueLines.clear();
  charaeventqueLines.clear();
  faceLines.clear();
}

SerifRange SerifController::extern_get_stringRow(const std::string& key) {
  SerifRange r = find_serif_range(res, key);
  // A range of 0 to 0 may also belong to a key in the very first row, so the miss is logged only
  // when that row holds something else.
  if (r.start == 0 && r.end == 0 && sheet_cell(res, 0, serif_col::Command) != key)
    engine::log::info(kCh, "CSVに{}が見つかりません", key);
  return r;
}

// Starts the conversation stored under key and shows its first step at once. If the range is
// empty, no step is queued, and ShowScript closes the panel and reports completion straight away.
void SerifController::SerifEvent(const std::string& key) {
  find_scene_objects();
  // A new conversation discards what was left of the old one, a line half typed or a wait
  // still running included, so that the first tap belongs to the new conversation.
  stop_routine("WaitTime");
  if (engine::alive(typewriter)) typewriter->stop();
  endrowPos = 0;
  clear_queues();
  const SerifRange range = extern_get_stringRow(key);
  endrowPos = range.end;
  // The end of the range is exclusive: a range of 10 to 13 queues rows 10, 11 and 12, and
  // endrowPos, which the completion handler receives, is 13.
  for (int r = range.start; r <= range.end - 1; ++r) {
    const size_t row = size_t(r);
    const std::string& c0 = sheet_cell(res, row, serif_col::Command);
    const std::string& c3 = sheet_cell(res, row, serif_col::Chara);
    const std::string& c5 = sheet_cell(res, row, serif_col::Event);
    const std::string& c7 = sheet_cell(res, row, serif_col::Color);
    const std::string colour = c7.empty() ? std::string(kSerifWhite) : c7;
    if (c0.starts_with("wait")) {
      dialogueLines.push_back(c0);
      // These entries only keep the queues the same length; a wait step uses nothing but its
      // command text.
      eventqueLines.push_back("wait");
      charaeventqueLines.push_back("wait");
      faceLines.push_back("wait");
      nowposLines.push_back(r);
    } else if (c0 == kSerifStageClear) {
      engine::log::info(kCh, "xxxxxxx");
      dialogueLines.push_back(std::string(kSerifStageClear));
      nowposLines.push_back(r);
      eventqueLines.push_back("clear");
      charaeventqueLines.push_back("clear");
      faceLines.push_back("clear");
    } else {
      const std::string& c4 = sheet_cell(res, row, serif_col::Name);
      // "none" stands for an empty cell: it has no "event:" prefix and no colon, so neither the
      // stage nor the portraits react to it, and set_name_tag hides the plate for it.
      eventqueLines.push_back(c5.empty() ? "none" : c5);
      charaeventqueLines.push_back(c3.empty() ? "none" : c3);
      faceLines.push_back(c4.empty() ? "none" : "<color=" + colour + ">" + speaker_name(c4) + "</color>");
      nowposLines.push_back(r);
      // An end row keeps its event and portrait entries, because ShowScript still runs them after
      // closing the panel.
      if (c0 == kSerifEnd) {
        dialogueLines.push_back(std::string(kSerifEnd));
      } else {
        std::string line = "<color=" + colour + ">" + sheet_cell(res, row, serif_col::Text) + "</color>";
        engine::log::info(kCh, "{}", line);
        dialogueLines.push_back(std::move(line));
      }
    }
  }
  ShowScript();
}

// Shows one line that does not come from the sheet. No end entry is queued, so the tap after the
// finished line finds the queues empty and closes the panel. endrowPos is left as it was.
void SerifController::SerifCommonEvent(const std::string& text) {
  engine::log::info(kCh, "{}", text);
  stop_routine("WaitTime");
  if (engine::alive(typewriter)) typewriter->stop();
  clear_queues();
  dialogueLines.push_back("<size=20><color=#FFFFFF>" + text + "</color></size>");
  // Not a sheet row but a position counted from 1; it is what SerifShowNowHandler receives for
  // this line.
  nowposLines.push_back(1);
  eventqueLines.push_back("none");
  charaeventqueLines.push_back("none");
  faceLines.push_back("none");
  ShowScript();
}

// Like SerifCommonEvent, with one step for each text. An empty list closes the panel at once.
void SerifController::SerifCommonsEvent(const std::vector<std::string>& texts) {
  stop_routine("WaitTime");
  if (engine::alive(typewriter)) typewriter->stop();
  clear_queues();
  std::string all;
  for (size_t i = 0; i < texts.size(); ++i) {
    dialogueLines.push_back("<size=20><color=#FFFFFF>" + texts[i] + "</color></size>");
    nowposLines.push_back(int(i) + 1);
    eventqueLines.push_back("none");
    charaeventqueLines.push_back("none");
    faceLines.push_back("none");
    all += (i ? ", " : "") + texts[i];
  }
  engine::log::info(kCh, "[{}]", all);
  ShowScript();
}

// ---------------------------------------------------------------- showing a step
void SerifController::OnClickSerifArea() {
  // Marks the coming step as caused by a tap; ShowScript clears the mark, so steps started by code
  // or by a wait make no sound and leave the button alone.
  isSerifAreaTapEvent = true;
  ShowScript();
}

// Advances the conversation by one step. The tap is dealt with first, so a tap that merely
// completes a line, or closes the panel, also plays the sound and locks the button.
void SerifController::ShowScript() {
  if (isSerifAreaTapEvent) {
    SoundManager::Instance()->playSE("up");
    isSerifAreaTapEvent = false;
    if (engine::Button* b = tap_button()) b->interactable = false;
    // At most one tap per 0.2 s: the game controller's one-shot timer gives the button back,
    // even when another conversation has started by then.
    if (engine::alive(gameController)) {
      gameController->CompleteCoroutineHandler.once({this, "TapTimer"}, [this] {
        // The handler takes itself off, so that a later timer of the game controller does not run
        // it again.
        if (engine::alive(gameController)) gameController->CompleteCoroutineHandler.remove({this, "TapTimer"});
        if (engine::Button* b = tap_button()) b->interactable = true;
      });
      gameController->start_routine(gameController->CoroutineTimer(kTapLimit), "CoroutineTimer");
    } else {
      engine::log::warn(kCh, "SerifController: no GameController for the tap timer; the tap area is given back after 0.2 s");
      invoke("EnableTapArea", kTapLimit);
    }
  }
  SerifAreaOpen();
  if (engine::alive(typewriter) && typewriter->can_skip() && typewriter->is_typing()) {
    typewriter->skip();  // the tap only completes the line
    // The line being typed left the queues when it was started, so returning here keeps the next
    // one for the next tap.
    return;
  }
  if (dialogueLines.empty()) {
    // The panel is closed before completion is reported, so a listener that opens a new
    // conversation does not have it closed again from here.
    SerifAreaClose();
    SerifShowCompleteHandler.invoke(endrowPos);
    return;
  }
  // Taken as copies, since the pops below destroy the front entries.
  const int row = nowposLines.front();
  const std::string text = dialogueLines.front();
  const std::string event = eventqueLines.front();
  const std::string chara = charaeventqueLines.front();
  const std::string face = faceLines.front();
  nowposLines.pop_front();
  dialogueLines.pop_front();
  eventqueLines.pop_front();
  charaeventqueLines.pop_front();
  faceLines.pop_front();
  SerifShowNowHandler.invoke(row);

  if (text == kSerifEnd) {
    // Closing comes before the row's own actions because it hides all portraits; a "start:" entry
    // on the end row would otherwise be undone at once.
    SerifAreaClose();
    SerifShowCompleteHandler.invoke(endrowPos);
    // A row with "event:Open" sends "Open" to the stage and is finished; the portrait entry runs
    // only if there is no such event or nothing to send it to.
    if (starts_with_event(event) && send_stage(event.substr(6))) return;
    run_chara_event(chara);
  } else if (text.starts_with("wait")) {
    int n = wait_seconds_of(text);
    // A negative result is played as a wait of 0 seconds, so the conversation still goes on.
    if (n < 0) n = 0;  // reported with its row when the sheet was loaded
    // The routine's name has to match the one the conversation starters pass to stop_routine;
    // otherwise an old wait could advance a new conversation.
    start_routine(WaitTime(n, nullptr), "WaitTime");
  } else if (text == kSerifStageClear) {
    stage_clear();
  } else {
    engine::log::info(kCh, "showText === {}{}", text, face);
    if (engine::alive(typewriter)) typewriter->type(text);
    run_chara_event(chara);
    set_name_tag(face);
    // Sent last, so that the line, portrait and name are already set when the stage reacts.
    if (starts_with_event(event)) send_stage(event.substr(6));
  }
}

// Gives the button back when there is no game controller to run the tap timer.
void SerifController::EnableTapArea() {
  if (engine::Button* b = tap_button()) b->interactable = true;
}

void SerifController::set_name_tag(const std::string& entry) {
  if (engine::alive(NameTag)) NameTag->text = entry;
  // The plate is part of the panel's layout: it shows only when the line has a speaker name.
  if (engine::alive(NameTagPlate)) {
    // The second test hides the plate also for an entry that has colour tags but no visible name
    // between them.
    const bool named = entry != "none" && engine::Typewriter::visible_length(entry) > 0;
    NameTagPlate->set_active(named);
  }
}

// Reports the clear to the game controller and, outside the opening scene, closes the panel and
// records the clear for the stage.
void SerifController::stage_clear() {
  // Read before OnStageClearEvent, so the decision below rests on the scene in which the clear
  // happened even if that call changes it.
  const bool opening = engine::SceneManager::instance().active_scene() == scene_names::Opening;
  if (engine::alive(gameController)) gameController->OnStageClearEvent();
  if (opening) return;
  SerifAreaClose();
  const int stage = engine::alive(gameController) ? gameController->StageNo : 0;
  engine::log::info(kCh, "kita? ==={}", engine::alive(gameController) ? gameController->StageName : std::string());
  if (!engine::alive(queryManager)) {
    engine::log::error(kCh, "SerifController: no QueryManager; the clear of stage {} is not recorded", stage);
    return;
  }
  // The flag has to be read before it is set below: this way the message, "stage_7_clear" for
  // stage 7, is sent only while the stage is not yet marked as cleared.
  if (queryManager->GetStageClearFlg(stage) == kFlagNotYet)
    call_service("Utilitie", "FireLog", {"stage_" + std::to_string(stage) + "_clear"});
  queryManager->SetStageClearFlg(stage);
  // Independent of the flag, so it is requested each time a clear of stage 3 is recorded here.
  if (stage == 3) call_service("ReviewManager", "RequestReview");
}

// Returns whether a live GAME object with at least one live component was there to receive the
// message, not whether any component handled it.
bool SerifController::send_stage(const std::string& method) {
  engine::Object* game = engine::SceneManager::instance().find_any("GAME");
  if (!engine::alive(game)) return false;
  const auto& comps = game->components();
  if (std::none_of(comps.begin(), comps.end(), [](const auto& c) { return engine::alive(c.get()); })) return false;
  engine::send_stage_message(game, method);
  return true;
}

// Hides the panel for sec seconds. With an object given, the wait ends by activating that object
// and the conversation is not advanced; without one, the panel comes back with the next step.
engine::Routine SerifController::WaitTime(int sec, engine::Object* obj) {
  SerifAreaClose();
  co_await engine::wait_seconds(float(sec));
  if (obj) {
    engine::log::info(kCh, "ffff");
    set_active(obj, true);
    co_return;
  }
  SerifAreaOpen();
  ShowScript();
}

// ---------------------------------------------------------------- panel
void SerifController::SerifAreaOpen() {
  // The panel and the stage controls exclude each other: the header, item box and move buttons
  // stay hidden for as long as the panel is open.
  set_active(SerifArea, true);
  set_active(UIHeader, false);
  set_active(Itembox, false);
  set_active(MoveBtns, false);
}

void SerifController::SerifAreaClose() {
  // Opening the panel does not bring the portraits back, so after a wait a line needs its own
  // "start:" entry to show one.
  Chara_All_Hide();
  set_active(Chars, false);
  set_active(SerifArea, false);
  set_active(UIHeader, true);
  set_active(Itembox, true);
  set_active(MoveBtns, true);
  // Goes out on every close, the pause of a wait step included, and comes last so that the stage
  // finds its controls visible again.
  send_stage("SerifAreaCloseEvent");
}

void SerifController::PrepareHidden() {
  // Hides the stage controls without opening the panel; the next SerifAreaClose shows them again.
  set_active(UIHeader, false);
  set_active(Itembox, false);
  set_active(MoveBtns, false);
}

// ---------------------------------------------------------------- portraits
void SerifController::run_chara_event(const std::string& entry) {
  // Entries have the form "start:name", "end:name" or "end:all"; anything without a colon, such as
  // "none", does nothing.
  if (entry.find(':') == std::string::npos) return;
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t colon = entry.find(':', from);
    // Splits at each colon: "end:all" gives "end" and "all". Parts after the second are ignored,
    // and so are unknown first words.
    parts.push_back(entry.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  const std::string& word = parts[0];
  const std::string second = parts.size() > 1 ? parts[1] : std::string();
  if (word == "end") {
    if (second == "all") Chara_All_Hide();
    else CharaHide(second);
  } else if (word == "start") {
    CharaShow(second);
  }
}

// Shows one portrait at a time, so all are switched off first. If names repeat, the first match
// wins; an unknown name hides the whole group.
void SerifController::CharaShow(const std::string& name) {
  for (auto& f : FaceSources) set_active(f.FaceObj, false);
  const FaceSource* face = nullptr;
  for (auto& f : FaceSources)
    if (f.FaceName == name) {
      face = &f;
      break;
    }
  if (!face) {
    set_active(Chars, false);
    return;
  }
  engine::CanvasGroup* g = group_of(Chars);
  // Also covers a dead Chars, which the lines below use directly. The portraits are already off at
  // this point.
  if (!g) return;
  // A fade still running (a portrait hidden a moment ago) must not finish over this one.
  engine::Tweens::instance().kill_owner(Chars);
  // Starts from invisible even if an interrupted fade left the group half shown.
  g->alpha = 0;
  Chars->set_active(true);
  set_active(face->FaceObj, true);
  engine::Tweens::instance().play(
      Chars, engine::Tween::to([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1.f, kFaceFade).ease(engine::Ease::Linear));
}

// Fades out the group as a whole rather than the single portrait, and switches both off only when
// the fade is done, since switching them off earlier would cut it short.
void SerifController::CharaHide(const std::string& name) {
  const FaceSource* face = nullptr;
  for (auto& f : FaceSources)
    if (f.FaceName == name) {
      face = &f;
      break;
    }
  if (!face) {
    set_active(Chars, false);
    return;
  }
  engine::CanvasGroup* g = group_of(Chars);
  if (!g) return;
  // A fade-in still running would otherwise work on the same alpha against this one.
  engine::Tweens::instance().kill_owner(Chars);
  // The callback runs later, so it keeps the two objects themselves rather than this controller or
  // a pointer into FaceSources.
  engine::Object* portrait = face->FaceObj;
  engine::Object* chars = Chars;
  engine::Tweens::instance().play(chars, engine::Tween::to([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0.f, kFaceFade)
                                             .ease(engine::Ease::Linear)
                                             .on_complete([chars, portrait] {
                                               set_active(chars, false);
                                               set_active(portrait, false);
                                             }));
}

void SerifController::Chara_All_Hide() {
  // Immediate, without a fade; the group object and its alpha are left alone.
  for (auto& f : FaceSources) set_active(f.FaceObj, false);
}

void SerifController::SerifArrowAnimation() {
  if (!engine::alive(SerifArrow)) return;
  engine::Object* a = SerifArrow;
  auto get = [a] { return a->rect().pos; };
  auto set = [a](engine::Vec2 p) { a->rect().pos = p; };
  // Local positions (240, -27) and (240, -12) with y up, as the panel's layout gives them; the
  // canvas's y runs down.
  a->rect().pos = {240, 27};
  // Moves the arrow 15 units up and back, 0.6 s each way, so one round takes 1.2 s and repeats
  // without end.
  engine::Tweens::instance().play(a, engine::Sequence()
                                         .append(engine::Tween::to(get, set, engine::Vec2{240, 12}, 0.6f))
                                         .append(engine::Tween::to(get, set, engine::Vec2{240, 27}, 0.6f))
                                         .loops(-1));
}

// ---------------------------------------------------------------- binding
void SerifController::bind(engine::Binder<SerifController>& b) {
  // The quoted names are what scene data and calls by name refer to, so renaming a member must
  // leave its string unchanged.
  b.ref<&SerifController::gameController>("gameController")
      .ref<&SerifController::screenController>("screenController")
      .ref<&SerifController::queryManager>("queryManager")
      .ref<&SerifController::UIHeader>("UIHeader")
      .ref<&SerifController::Itembox>("Itembox")
      .ref<&SerifController::MoveBtns>("MoveBtns")
      .ref<&SerifController::SerifArea>("SerifArea")
      .ref<&SerifController::tapArea>("tapArea")
      .ref<&SerifController::arrow>("arrow")
      .ref<&SerifController::SerifArrow>("SerifArrow")
      .ref<&SerifController::typewriter>("typewriter")
      .ref<&SerifController::NameTag>("NameTag")
      .ref<&SerifController::NameTagPlate>("NameTagPlate")
      .ref<&SerifController::Chars>("Chars")
      .custom("FaceSources",
              [](SerifController* self, const nlohmann::json& j, engine::SceneLoadContext& ctx) -> std::string {
                // A returned text is an error message with the place of the fault; an empty text
                // means success.
                if (!j.is_array()) return "FaceSources: expected a list of {\"FaceName\": name, \"FaceObj\": path}";
                // The list gets its full size before any reference is registered, because the
                // callbacks below store their object by index.
                self->FaceSources.assign(j.size(), {});
                for (size_t i = 0; i < j.size(); ++i) {
                  const auto& e = j[i];
                  const std::string at = "FaceSources/" + std::to_string(i);
                  if (!e.is_object()) return at + ": expected an object";
                  for (auto& [k, v] : e.items()) {
                    (void)v;
                    // Unknown keys are refused so that a misspelt one is reported instead of being
                    // dropped.
                    if (k != "FaceName" && k != "FaceObj") return at + ": unknown key \"" + k + "\"";
                  }
                  if (!e.contains("FaceName") || !e["FaceName"].is_string()) return at + "/FaceName: expected a text";
                  self->FaceSources[i].FaceName = e["FaceName"];
                  if (!e.contains("FaceObj")) return at + "/FaceObj: expected a path";
                  // The path is only registered here; FaceObj is filled when the callback receives
                  // the object.
                  auto err = engine::detail::defer_ref(self, e["FaceObj"], ctx, [i](engine::Component* c, engine::Object* o) -> std::string {
                    static_cast<SerifController*>(c)->FaceSources[i].FaceObj = o;
                    return {};
                  });
                  if (!err.empty()) return at + "/FaceObj: " + err;
                }
                return {};
              })
      .method<&SerifController::loadSerif>("loadSerif")
      .method<&SerifController::CSVLoaded>("CSVLoaded")
      .method<&SerifController::SerifEvent>("SerifEvent")
      .method<&SerifController::SerifCommonEvent>("SerifCommonEvent")
      .method<&SerifController::ShowScript>("ShowScript")
      .method<&SerifController::OnClickSerifArea>("OnClickSerifArea")
      .method<&SerifController::SerifAreaOpen>("SerifAreaOpen")
      .method<&SerifController::SerifAreaClose>("SerifAreaClose")
      .method<&SerifController::PrepareHidden>("PrepareHidden")
      .method<&SerifController::WaitTime>("WaitTime")
      .method<&SerifController::CharaShow>("CharaShow")
      .method<&SerifController::CharaHide>("CharaHide")
      .method<&SerifController::Chara_All_Hide>("Chara_All_Hide")
      .method<&SerifController::SerifArrowAnimation>("SerifArrowAnimation")
      .method<&SerifController::EnableTapArea>("EnableTapArea")
      .property<&SerifController::endrowPos>("endrowPos")
      .property<&SerifController::isSerifAreaTapEvent>("isSerifAreaTapEvent");
}

// ---------------------------------------------------------------- Serif
void Serif::Make(const std::string& key) {
  // Reads the scene's file afresh on each call, collects the lines that belong to key and
  // announces them. Showing them is left to the listeners of MakeCompleteHandler.
  dialogueLines.clear();
  nowposLines.clear();
  endrowPos = 0;
  const std::string scene = engine::SceneManager::instance().active_scene();
  // For an active scene named "Stage1" this is resources/CSV/Stage1.csv in the content folder.
  const auto file = engine::content_folder() / "resources" / "CSV" / (scene + ".csv");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    engine::log::error(kCh, "Serif: there is no conversation script {} for scene {}", file.string(), scene);
    // Drops rows from an earlier call, so a missing file gives an empty conversation and not an
    // old one.
    res.clear();
  } else {
    std::stringstream ss;
    ss << in.rdbuf();
    res = csvreader.ParseCSV(ss.str());
  }
  // A start of -1 means the key has not been seen yet. If no closing row follows the key, end
  // stays 0 and no line is collected.
  int start = -1, end = 0;
  for (size_t r = 0; r < res.size(); ++r) {
    const std::string& c0 = sheet_cell(res, r, serif_col::Command);
    if (start < 0) {
      // The first row that begins with key wins, and closing rows are looked for only from the row
      // after it.
      if (c0.starts_with(key)) start = int(r);
      continue;
    }
    if (c0.starts_with(kSerifEnd)) {
      end = int(r);  // the end row itself is left out
      break;
    }
    if (c0.starts_with(kSerifStageClear) || c0.starts_with("バッドエンド")) {
      // These closing rows belong to the conversation. With the key in row 4, a stage clear in row
      // 9 gives end 10 and rows 4 to 9, whereas an end row there gives rows 4 to 8.
      end = int(r) + 1;
      break;
    }
  }
  if (start < 0) {
    engine::log::info(kCh, "CSVに{}が見つかりません", key);
    // end is still 0 here, so the loop below does not run.
    start = 0;
  }
  endrowPos = end;
  for (int r = start; r < end; ++r) {
    const size_t row = size_t(r);
    const std::string& c0 = sheet_cell(res, row, serif_col::Command);
    // Colour and size carry over: a row with an empty cell uses the last value set, even one from
    // an earlier call. In SerifController such a row goes back to white instead.
    if (const std::string& c7 = sheet_cell(res, row, serif_col::Color); !c7.empty()) color = c7;
    if (const std::string& c9 = sheet_cell(res, row, serif_col::Size); !c9.empty()) size = c9;
    if (c0.starts_with("wait")) dialogueLines.push_back(c0);
    else if (c0.starts_with(kSerifStageClear)) dialogueLines.push_back(std::string(kSerifStageClear));
    else dialogueLines.push_back("<size=" + size + "><color=" + color + ">" + sheet_cell(res, row, serif_col::Text) + "</color></size>");
    nowposLines.push_back(r);
  }
  // Also invoked when nothing was found, so listeners have to expect empty lists.
  MakeCompleteHandler.invoke();
}

void Serif::bind(engine::Binder<Serif>& b) {
  // The colour and size set in the scene apply until a row brings its own.
  b.field<&Serif::color>("color").field<&Serif::size>("size").method<&Serif::Make>("Make").property<&Serif::endrowPos>("endrowPos");
}

}  // namespace game
