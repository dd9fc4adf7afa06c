/*
 * Drives the props, pop-up windows and small puzzles of one area over several stages: a fan to
 * switch on, a table to lay, a lunch to eat, a box to unlock, a diary to draw in and a parcel to
 * cut open. A tap usually arrives in Check or CheckExec, which looks at the stage number, the
 * named states in queryManager and the focused item, then either changes states, pictures and
 * sounds or starts a talk. The InitTask methods mostly rebuild the pictures from those states, so
 * a state has to be stored before the InitTask that reads it runs. Bite counts, poured cups and
 * laid chopsticks live in the objects themselves. Finished puzzles are handed to Stage1, Stage2 or
 * Stage4 through services.
 */
#include "game/objects/area_a.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/abcdefg.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stages/stage1.hpp"
#include "game/stages/stage2.hpp"
#include "game/stages/stage4.hpp"
#include "game/objects/area_b.hpp"

#include <algorithm>
#include <cstdio>

namespace game {

namespace {
// Pads with a zero so that the number fits the names of items and child objects: 3 gives "03", as
// in "chopsticks_03", while 12 stays "12".
std::string two_digits(int n) {
  char buf[12];  // room for any int, so that the format can never truncate
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The pair number of a chopsticks item ("item_chopsticks_03" → 3); 0 when it has none.
int pair_number(const std::string& name) {
  const std::string prefix = "item_chopsticks_";
  const auto at = name.find(prefix);
  if (at == std::string::npos) return 0;
  try {
    // Base 10, so the leading zero does no harm: "08" gives 8. Reading stops at the first
    // character that is not a digit. With no number at the start, or one too large for an int,
    // stoi throws and the result is 0, which lay() refuses.
    return std::stoi(name.substr(at + prefix.size()));
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

// Between laying the table and eating, a tap opens the lunch window and returns false. Before
// st01_set_lunch is CHECK (written by w_a_table) and again once st01_eat_lunch is CHECK (written
// by w_a_lunch), it returns true and pushes nothing.
bool a_table::CheckExec() {
  if (objects::state_of(queryManager, "st01_set_lunch") != "CHECK" || objects::state_of(queryManager, "st01_eat_lunch") == "CHECK")
    return true;
  if (engine::alive(upwinController)) upwinController->push("a_lunch", "w_", false, "", std::string("A"));
  return false;
}

// Moves the ABCDEFG component of screen A on by "next". The result is false even when the screen
// or the component is not found.
bool st01_next::CheckExec() {
  if (engine::Object* a = ReferenceScreen(WinType::A))
    if (auto* area = a->get_component<ABCDEFG>()) area->GoNext("next");
  return false;
}

// Ignores its argument and reads the fan's state, so w_a_senpuki can call it again with an empty
// text once the fan runs. With the fan on in stage 1 the whole object is hidden; in the other
// cases exactly one of "enable" and "disable" is chosen.
void a_kamihikoki::InitTask(const std::string&) {
  const bool fan_on = objects::state_of(queryManager, "a_senpuki") == "ENABLE";
  if (fan_on && objects::stage_no(gameController) == 1) {
    obj().set_active(false);  // blown out into the garden
    return;
  }
  objects::shown(obj().find_child("enable"), fan_on);
  objects::shown(obj().find_child("disable"), !fan_on);
}

// True only while the fan is on; otherwise the tap ends in a talk and returns false.
bool a_kamihikoki::CheckExec() {
  if (objects::state_of(queryManager, "a_senpuki") == "ENABLE") return true;
  objects::talk(gameController, "共通_紙飛行機アップ禁止");
  return false;
}

void a_kamihikoki::bind(engine::Binder<a_kamihikoki>& b) { b.method<&a_kamihikoki::InitTask>("InitTask"); }

void w_a_tv_inputbox::InitTask(const std::string& stat) { objects::shown(obj().find_child("on"), stat == "OPEN"); }

// InitTask here goes by its argument and not by the stored state, so "OPEN" is passed to it as
// well as to setState.
void w_a_tv_inputbox::_Inputbox_success() {
  setState("OPEN");
  InitTask("OPEN");
  UseDependItem("item_tirashi");
  objects::se("hako_open");
}

// The base class starts first; InitTask then brings the picture in line with the stored item
// state, so a cable used earlier shows from the start.
void a_cable::start() {
  w_item_use_common::start();
  engine::log::info("game", "cablecable => Start");
  InitTask("");
}

void a_cable::InitTask(const std::string&) {
  engine::log::info("game", "cablecable => InitTask");
  objects::shown(obj().find_child("obj"), objects::state_of(queryManager, "item_cable") == "USED");
}

// The order matters: InitTask reads the state of item_cable back, and would leave "obj" hidden if
// it ran before the state was stored.
void a_cable::Select() {
  setItemState("USED", "item_cable");
  InitTask("");
}

// A cable already in place gets the "nothing more" reaction; until then the talk is about the
// socket.
void a_cable::NotSelect() {
  if (objects::state_of(queryManager, "item_cable") == "USED") objects::nothing_more(&obj());
  else objects::talk(gameController, "st01_socket");
}

void w_a_tana::start() {
  // The lock on the glass door takes the taps, not the shelf as a whole.
  if (engine::Object* lock = obj().find_child("lock"))
    if (auto* b = lock->get_component<engine::Button>()) b->on_click.add({this, "Check"}, [this] { Check(); });
}

void w_a_tana::InitTask(const std::string&) {
  // The children are looked up under the window of that name, or under this object when no such
  // window is found.
  engine::Object* win = GetWin2(WinType::A, "w_a_tana");
  if (!win) win = &obj();
  // The key's state decides everything here: "opened" and "lock" are opposites, and the same flag
  // goes to item_rule for the card behind the door.
  const bool open = objects::state_of(queryManager, "item_tanakey") == "USED";
  objects::shown(win->find_child("opened"), open);
  objects::shown(win->find_child("lock"), !open);
  item_rule(win->find_child("item_radiocard"), open);
}

// Stores the state first, as a_cable::Select does, because InitTask works out from item_tanakey
// whether the door is open.
void w_a_tana::Select() {
  setItemState("USED", "item_tanakey");
  InitTask("");
}

void w_a_tana::NotSelect() { objects::talk(gameController, "STAGE3_棚鍵"); }

void w_a_senpuki::show_running(bool on) {
  objects::shown(obj().find_child("enable"), on);
  objects::shown(obj().find_child("disable"), !on);
  // The fan on the living-room screen blows too.
  objects::shown_at(ReferenceScreen(WinType::A), "a_senpuki/wind", on);
}

// Goes by the state passed in; a text other than "ENABLE", the empty one included, shows the fan
// standing still.
void w_a_senpuki::InitTask(const std::string& stat) { show_running(stat == "ENABLE"); }

// A running fan ignores further taps without a word. A fan at rest needs item_cable to be USED,
// which a_cable::Select stores; without it there is a talk and nothing changes.
void w_a_senpuki::Check() {
  if (objects::state_of(queryManager, "a_senpuki") == "ENABLE") return;
  if (objects::state_of(queryManager, "item_cable") != "USED") {
    objects::talk(gameController, "STAGE1_ケーブルなし");
    return;
  }
  SetWinState("ENABLE");
  show_running(true);
  objects::se("switch");
  // The blocker stays up through the closing of the windows; the stage lowers it once the
  // conversation that follows has closed its panel.
  objects::shown(DenyScreen, true);
  // The rest waits half a second, so that the fan is seen running before popall closes the
  // windows.
  engine::Timers::instance().after(object(), 0.5f, false, [this] { after_switching_on(); }, this, "FanOn");
}

// Refreshes the paper plane in both of its places: the one on screen A reads the fan's state for
// itself, the one on screen B is handed its own stored state. A missing screen, object or script
// is skipped, and the talk follows in either case.
void w_a_senpuki::after_switching_on() {
  if (engine::alive(upwinController)) upwinController->popall();
  if (engine::Object* plane = objects::at(ReferenceScreen(WinType::A), "a_kamihikoki"))
    if (auto* script = plane->get_component<a_kamihikoki>()) script->InitTask("");
  if (engine::Object* landed = objects::at(ReferenceScreen(WinType::B), "b_kamihikoki"))
    if (auto* script = landed->get_component<b_kamihikoki>())
      script->InitTask(objects::state_of(queryManager, "b_kamihikoki"));
  objects::talk(gameController, "STAGE1_扇風機ON");
}

void w_a_senpuki::bind(engine::Binder<w_a_senpuki>& b) {
  b.inject<&w_a_senpuki::DenyScreen>("DenyScreen").method<&w_a_senpuki::Check>("Check").method<&w_a_senpuki::InitTask>("InitTask");
}

void a_fan::show(bool running) {
  objects::shown(swichEnable, running);
  objects::shown(swichDisable, !running);
}

// The state tells that the fan was stopped, so the test is inverted: "CHECK" shows it stopped,
// anything else, an empty state included, shows it running.
void a_fan::InitTask(const std::string& stat) { show(stat != "CHECK"); }

// Called by w_a_fan::StopFan, so that the fan outside the window stops together with the one
// inside it.
void a_fan::StopFan() {
  show(false);
  SetSelfState("CHECK");
}

void a_fan::bind(engine::Binder<a_fan>& b) {
  b.ref<&a_fan::swichEnable>("swichEnable")
      .ref<&a_fan::swichDisable>("swichDisable")
      .method<&a_fan::StopFan>("StopFan")
      .method<&a_fan::InitTask>("InitTask");
}

// Keeps two pairs of pictures in step, the fan and its switch; within each pair one is shown and
// the other hidden.
void w_a_fan::show(bool running) {
  objects::shown(obj().find_child("fan_enabled"), running);
  objects::shown(obj().find_child("fan_disabled"), !running);
  objects::shown_at(&obj(), "st01_fan_switch/on", running);
  objects::shown_at(&obj(), "st01_fan_switch/off", !running);
}

// Outside stage 1 the fan is shown stopped, with neither switch nor hint, and isSwitchOn is false
// so that StopFan returns at once. In stage 1 the fan runs until st01_stop_fan is CHECK.
void w_a_fan::InitTask(const std::string&) {
  if (objects::stage_no(gameController) != 1) {
    isSwitchOn = false;
    for (const char* n : {"fan_enabled", "st01_fan_switch", "st01_fan_hint"}) objects::shown(obj().find_child(n), false);
    objects::shown(obj().find_child("fan_disabled"), true);
    return;
  }
  isSwitchOn = objects::state_of(queryManager, "st01_stop_fan") != "CHECK";
  show(isSwitchOn);
}

// Works once: isSwitchOn turns false here and later calls return at the first line. The stored
// st01_stop_fan lets the next InitTask show the fan stopped again.
void w_a_fan::StopFan() {
  if (!isSwitchOn) return;
  objects::se("switch");
  if (engine::alive(fan)) fan->StopFan();
  isSwitchOn = false;
  show(false);
  if (queryManager) queryManager->UpdObjectData("st01_stop_fan", "CHECK");
}

// The hint window can be opened only once isSwitchOn is false, so in stage 1 the fan has to be
// stopped first.
void w_a_fan::CheckHint() {
  if (isSwitchOn) {
    // The memo flaps in the wind: a nudge towards the switch.
    objects::talk(gameController, "st01_fan_memo");
    return;
  }
  if (engine::alive(upwinController)) upwinController->push("a_fan_hint", "w_");
}

void w_a_fan::bind(engine::Binder<w_a_fan>& b) {
  // The reference is bound as "a_fan" but held in the member fan, the object to which StopFan
  // passes the stop on.
  b.ref<&w_a_fan::fan>("a_fan")
      .method<&w_a_fan::StopFan>("StopFan")
      .method<&w_a_fan::CheckHint>("CheckHint")
      .method<&w_a_fan::InitTask>("InitTask")
      .property<&w_a_fan::isSwitchOn>("isSwitchOn");
}

void w_a_table::InitTask(const std::string&) { dispose(); }

engine::Object* w_a_table::place(int position) const {
  // The sign is tested before the cast; a negative position turned into size_t would become a huge
  // index.
  if (position < 0 || position >= int(kPositions.size())) return nullptr;
  return obj().find_child(kPositions[size_t(position)]);
}

// Joins the pair numbers in order of position, with 0 for an empty place: pairs 3, 1, 4, 2 give
// "3142", and with the two middle places empty "3002". The text is compared with chopstickAnswer,
// so an empty place counts as a difference from an answer without zeros.
std::string w_a_table::CurrentOrder() const {
  std::string order;
  for (int n : chopstickPos) order += std::to_string(n);
  return order;
}

// The focused item decides what a tap on a place does: the pod pours tea, provided Stage1 has
// openPod set, and chopsticks are laid or taken back. The position is checked here once; lay and
// take_back index chopstickPos without a test of their own.
void w_a_table::Check(int position) {
  if (position < 0 || position >= int(chopstickPos.size())) return;
  engine::log::info("game", "{}", CurrentOrder());
  const std::string focused = objects::focused_name(itemController);
  if (focused == "item_pod") {
    Stage1* st = services ? services->stage_as<Stage1>() : nullptr;
    if (st && st->openPod) pour(position);
    else objects::talk(gameController, "st01_pod_unopen");
    return;
  }
  if (focused.find("item_chopsticks") != std::string::npos) {
    // An occupied place gives its pair back even while another pair is selected, so lay() does not
    // overwrite a pair and lose it. Laying the new one takes a second tap.
    if (chopstickPos[size_t(position)] != 0) take_back(position);
    else lay(position, pair_number(focused));
    return;
  }
  // Nothing selected: a pair at a wrong place comes back; otherwise a reminder of what to do.
  if (CurrentOrder() != chopstickAnswer && chopstickPos[size_t(position)] != 0) take_back(position);
  else if (!complete_) objects::talk(gameController, "st01_table_empty");
  else objects::nothing_more(place(position));
}

void w_a_table::pour(int position) {
  engine::Object* tea = objects::at(place(position), "tea");
  // A cup that is already full takes no more: only four pours fill the four cups.
  if (tea && tea->active_self()) return;
  objects::shown(tea, true);
  objects::se("water");
  teaCount += 1;
  // The pod stays in use for the first three cups and is spent with the fourth.
  if (teaCount == 4 && engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutDestroy(itemController->ItemFocusObj);
  check_complete();
}

void w_a_table::lay(int position, int pair) {
  // pair_number gives 0 for a name without a usable number. Since 0 also marks an empty place, it
  // must not be laid.
  if (pair <= 0) return;
  chopstickPos[size_t(position)] = pair;
  objects::se("put");
  objects::shown_at(place(position), "chopsticks/chopsticks_" + two_digits(pair), true);
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutDestroy(itemController->ItemFocusObj);
  // Comes before the "wrong" test because it may set complete_. If the order is right but tea is
  // still missing, complete_ stays false, and the comparison with chopstickAnswer keeps the talk
  // away.
  check_complete();
  // All four laid, but not as the memo shows: say so (a pair comes back with a tap on it).
  if (!complete_ && std::find(chopstickPos.begin(), chopstickPos.end(), 0) == chopstickPos.end() &&
      CurrentOrder() != chopstickAnswer)
    objects::talk(gameController, "st01_table_wrong");
}

// The pair number is saved before the place is cleared, since both names are built from it. Pair 3
// hides "chopsticks/chopsticks_03" and returns "item_chopsticks_03", which pair_number later reads
// as 3 again.
void w_a_table::take_back(int position) {
  const int pair = chopstickPos[size_t(position)];
  if (pair == 0) return;
  chopstickPos[size_t(position)] = 0;
  objects::shown_at(place(position), "chopsticks/chopsticks_" + two_digits(pair), false);
  if (engine::alive(itemController)) itemController->ItemGet("item_chopsticks_" + two_digits(pair), {}, true);
}

// Called after each pour and each laid pair, so tea and chopsticks may be finished in either
// order. complete_ lets the rest run once. The stored st01_set_lunch is what makes a_table open
// the lunch window.
void w_a_table::check_complete() {
  if (complete_ || teaCount < 4 || CurrentOrder() != chopstickAnswer) return;
  complete_ = true;
  if (queryManager) queryManager->UpdObjectData("st01_set_lunch", "CHECK");
  objects::shown(aChopstickObject, true);
  for (engine::Object* o : aTeaObjectList) objects::shown(o, true);
  if (Stage1* st = services ? services->stage_as<Stage1>() : nullptr) st->CheckLunchEvent();
}

void w_a_table::bind(engine::Binder<w_a_table>& b) {
  b.field<&w_a_table::chopstickAnswer>("chopstickAnswer")
      .ref<&w_a_table::aChopstickObject>("aChopstickObject")
      .ref<&w_a_table::aTeaObjectList>("aTeaObjectList")
      .method<&w_a_table::Check>("Check")
      .method<&w_a_table::InitTask>("InitTask")
      .method<&w_a_table::CurrentOrder>("CurrentOrder")
      .property<&w_a_table::teaCount>("teaCount");
}

// Each dish has two pictures (full, half eaten): the first bite shows the second, the second
// bite leaves the dish empty.
void w_a_lunch::bite(std::vector<engine::Object*>& pictures, int& count) {
  // With two pictures, count 0 hides the first, becomes 1 and shows the second; count 1 hides the
  // second and becomes 2. With a single picture the first bite hides it and the second only
  // counts, so a dish takes two bites however many pictures it has.
  if (count >= 2) return;
  if (size_t(count) < pictures.size()) objects::shown(pictures[size_t(count)], false);
  count += 1;
  if (count == 1 && pictures.size() > 1) objects::shown(pictures[1], true);
}

// The sound goes with a real bite, so an empty dish is silent. check_complete may be called again
// without harm, since complete_ stops a second run.
void w_a_lunch::EatRiceBall() {
  if (riceBallCount < 2) {
    bite(riceBallPictures, riceBallCount);
    objects::se("eat");
  }
  check_complete();
}

void w_a_lunch::DrinkTea() {
  if (teaCount < 2) {
    bite(teaPictures, teaCount);
    objects::se("drink");
  }
  check_complete();
}

// Unlike the other two dishes, a bite here takes time. isSomenEating drops the taps made
// meanwhile, which would otherwise start a second routine over the first.
void w_a_lunch::EatSomen() {
  if (isSomenEating) return;
  if (somenCount >= 2) {
    check_complete();
    return;
  }
  start_routine(SomenRoutine(), "EatSomen");
}

// The bite is counted after 1.5 + 0.5 = 2 seconds, when the animation is hidden again, so the dish
// changes its picture at the end and check_complete does not see the last bite too early.
engine::Routine w_a_lunch::SomenRoutine() {
  isSomenEating = true;
  if (engine::alive(eatSomenAnime)) {
    eatSomenAnime->obj().set_active(true);
    eatSomenAnime->play(eatSomenClip);
  }
  co_await engine::wait_seconds(1.5f);
  objects::se("somen");
  co_await engine::wait_seconds(0.5f);
  // Tested again after the waits, because the animation object may have gone in the meantime.
  if (engine::alive(eatSomenAnime)) eatSomenAnime->obj().set_active(false);
  bite(somenPictures, somenCount);
  isSomenEating = false;
  check_complete();
}

// Needs two bites of each of the three dishes, in whatever order. complete_ is set at once but the
// state is stored a second later, so taps within that second cannot start another timer. The timer
// then clears the dishes from the table outside the window and hands over to Stage1.
void w_a_lunch::check_complete() {
  if (complete_ || riceBallCount < 2 || teaCount < 2 || somenCount < 2) return;
  complete_ = true;
  engine::Timers::instance().after(object(), 1.f, false, [this] {
    if (queryManager) queryManager->UpdObjectData("st01_eat_lunch", "CHECK");
    objects::shown(aChopstickObject, false);
    for (engine::Object* o : aTeaObjectList) objects::shown(o, false);
    if (Stage1* st = services ? services->stage_as<Stage1>() : nullptr) st->LunchEvent02();
  }, this, "LunchDone");
}

void w_a_lunch::bind(engine::Binder<w_a_lunch>& b) {
  b.ref<&w_a_lunch::riceBallPictures>("riceBallPictures")
      .ref<&w_a_lunch::teaPictures>("teaPictures")
      .ref<&w_a_lunch::somenPictures>("somenPictures")
      .ref<&w_a_lunch::eatSomenAnime>("eatSomenAnime")
      .field<&w_a_lunch::eatSomenClip>("eatSomenClip")
      .ref<&w_a_lunch::aChopstickObject>("aChopstickObject")
      .ref<&w_a_lunch::aTeaObjectList>("aTeaObjectList")
      .method<&w_a_lunch::EatRiceBall>("EatRiceBall")
      .method<&w_a_lunch::DrinkTea>("DrinkTea")
      .method<&w_a_lunch::EatSomen>("EatSomen")
      .property<&w_a_lunch::riceBallCount>("riceBallCount")
      .property<&w_a_lunch::teaCount>("teaCount")
      .property<&w_a_lunch::somenCount>("somenCount");
}

// Stage 2: the treasure box, the diary and the scissors case
bool w_a_box::locked() const { return engine::alive(boxLock) && boxLock->active_self(); }

// Puts the box back to locked in stage 2 and leaves it untouched in other stages.
void w_a_box::InitTask(const std::string&) {
  if (objects::stage_no(gameController) != 2) return;
  // The pencil is in the box in stage 2; it shows whenever the box is open and it is still there.
  show_pencil(false);
  objects::shown(obj().find_child("box_lock"), true);
  objects::shown(obj().find_child("box_close"), false);
  objects::shown(boxOpen, false);
}

// Does nothing outside stage 2. Within it, item_rule gets the pencil together with whether the box
// is open, so opening and closing both have to call this.
void w_a_box::show_pencil(bool open) {
  if (objects::stage_no(gameController) != 2) return;
  objects::item_rule(queryManager, obj().find_child("item_pencil"), open);
}

// An unlocked box ignores this call. With the wrong item, or none, in focus the box stays locked
// and a talk says so.
void w_a_box::Check() {
  if (!locked()) return;
  if (objects::focused_name(itemController) != "item_key") {
    objects::talk(gameController, "st02_box_unopen");
    return;
  }
  objects::se("open");
  objects::talk(gameController, "st02_box_open");
  // This is the unlocking itself: locked() asks whether boxLock is showing, and OpenBox and
  // CloseBox return early until it is hidden.
  objects::shown(boxLock, false);
  objects::shown(boxClose, true);
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutDestroy(itemController->ItemFocusObj);
  if (queryManager) queryManager->UpdObjectData("item_key", "USED");
}

void w_a_box::OpenBox() {
  if (locked()) return;
  objects::se("pa");
  objects::shown(boxClose, false);
  objects::shown(boxOpen, true);
  show_pencil(true);
}

// Opposite of OpenBox. The sound is optional so that OnHidden can close the box silently.
void w_a_box::CloseBox(bool sound) {
  if (locked()) return;
  if (sound) objects::se("pa");
  objects::shown(boxOpen, false);
  objects::shown(boxClose, true);
  show_pencil(false);
}

// Closes a box that was left open when its window goes away, so that it is found closed next time.
// A locked box in stage 2 has nothing to close.
void w_a_box::OnHidden() {
  if (locked() && objects::stage_no(gameController) == 2) return;
  if (engine::alive(boxOpen) && boxOpen->active_self()) CloseBox(false);
}

void w_a_box::bind(engine::Binder<w_a_box>& b) {
  b.ref<&w_a_box::boxLock>("boxLock")
      .ref<&w_a_box::boxClose>("boxClose")
      .ref<&w_a_box::boxOpen>("boxOpen")
      .method<&w_a_box::Check>("Check")
      .method<&w_a_box::OpenBox>("OpenBox")
      .method<&w_a_box::CloseBox>("CloseBox")
      .method<&w_a_box::OnHidden>("OnHidden")
      .method<&w_a_box::InitTask>("InitTask");
}

// The drawing_ test comes first, so taps during the drawing neither start a second routine nor
// bring up the talk about the pencil.
void w_a_item_diary::Check() {
  if (drawing_) return;
  if (objects::focused_name(itemController) != "item_pencil") {
    objects::talk(gameController, "st02_diary_nopenchil");
    return;
  }
  start_routine(DrawRoutine(), "DrawDiary");
}

engine::Routine w_a_item_diary::DrawRoutine() {
  drawing_ = true;
  // Back is hidden for the two seconds of the drawing and shown again afterwards. The same pointer
  // is used for both.
  engine::Object* back = engine::alive(upwinController) ? upwinController->Back : nullptr;
  objects::shown(back, false);
  objects::se("write");
  if (engine::alive(drawAnimation)) {
    drawAnimation->obj().set_active(true);
    drawAnimation->play(drawClip);
  }
  co_await engine::wait_seconds(2.f);
  if (engine::alive(drawAnimation)) drawAnimation->obj().set_active(false);
  objects::shown(back, true);
  objects::shown(diaryPicture, true);
  // Showing the date also starts the writing on the page: update() does nothing until diaryDate is
  // active.
  objects::shown(diaryDate, true);
  // The page is drawn once: its own button takes no more taps (the pencil is kept).
  if (engine::alive(page02))
    if (auto* button = page02->get_component<engine::Button>()) button->interactable = false;
  drawing_ = false;
}

// Each line of the page is its text with the lock's digit for it ("8月 4日", "青 3こ"); a lock
// whose wheels all still stand at 0 (or that was never opened) leaves its lines blank.
void w_a_item_diary::write_on_page(const std::string& lock, const std::vector<std::pair<std::string, std::string>>& lines) {
  engine::Object* win = GetWin2(WinType::A, lock);
  auto* wheels = win ? win->get_component<digit_lock_window>() : nullptr;
  // One wheel away from 0 is enough for the code to be written, and the zeros among the other
  // wheels are then written too.
  const bool written = wheels && std::any_of(wheels->inputState.begin(), wheels->inputState.end(), [](int v) { return v != 0; });
  const std::string code = wheels ? wheels->CurrentCode() : std::string();
  for (size_t i = 0; i < lines.size(); ++i) {
    engine::Object* line = objects::at(page02, lines[i].first);
    auto* text = line ? line->get_component<engine::Text>() : nullptr;
    if (!text) continue;
    std::string digit;
    // The date is one number on one line, and stoi drops its leading zero: code "04" gives "4".
    // For the other lock, digit i belongs to line i: "352" puts 3 on Line2, 5 on Line3 and 2 on
    // Line4. A line beyond the end of the code stays blank.
    if (written && lock == "w_a_diary_date") digit = std::to_string(std::stoi(code));
    else if (written && i < code.size()) digit = code.substr(i, 1);
    const auto gap = lines[i].second.find("　　");
    const std::string blank = lines[i].second;
    const std::string shown = digit.empty() || gap == std::string::npos
                                  ? blank
                                  : blank.substr(0, gap) + " " + digit + blank.substr(gap + std::string("　　").size());
    // Called from update(), so the text is assigned only when it differs.
    if (text->text != shown) text->text = shown;
  }
}

// Reads the wheels of both locks anew on each call, so the page follows them as they are turned,
// with no message from the lock windows.
void w_a_item_diary::update() {
  if (!engine::alive(diaryDate) || !diaryDate->active_self()) return;
  write_on_page("w_a_diary_date", {{"Heading", "8月　　日"}});
  write_on_page("w_a_diary_picture", {{"Line2", "青　　こ"}, {"Line3", "ピンク　　こ"}, {"Line4", "白　　こ"}});
}

void w_a_item_diary::OpenPage() {
  objects::se("pera");
  objects::shown(page01, false);
  objects::shown(page02, true);
  objects::talk(gameController, "st02_diary_open");
}

void w_a_item_diary::OpenPicture() {
  if (engine::alive(upwinController)) upwinController->push("a_diary_picture", "w_", false, "", std::string("A"));
}

void w_a_item_diary::OpenDate() {
  if (engine::alive(upwinController)) upwinController->push("a_diary_date", "w_", false, "", std::string("A"));
}

void w_a_item_diary::bind(engine::Binder<w_a_item_diary>& b) {
  b.ref<&w_a_item_diary::page01>("page01")
      .ref<&w_a_item_diary::page02>("page02")
      .ref<&w_a_item_diary::diaryPicture>("diaryPicture")
      .ref<&w_a_item_diary::diaryDate>("diaryDate")
      .ref<&w_a_item_diary::drawAnimation>("drawAnimation")
      .field<&w_a_item_diary::drawClip>("drawClip")
      .method<&w_a_item_diary::Check>("Check")
      .method<&w_a_item_diary::OpenPage>("OpenPage")
      .method<&w_a_item_diary::OpenPicture>("OpenPicture")
      .method<&w_a_item_diary::OpenDate>("OpenDate")
      .method<&w_a_item_diary::InitTask>("InitTask")
      .property<&w_a_item_diary::Drawing>("Drawing");
}

// Passes the entered numbers to Stage2, which decides what follows. When the current stage is not
// Stage2, nothing happens.
void w_a_diary_date::OnEquality() {
  if (Stage2* st = services ? services->stage_as<Stage2>() : nullptr) st->ClearDiaryDate(input01, input02);
}

void w_a_diary_date::OnInequality() {
  if (Stage2* st = services ? services->stage_as<Stage2>() : nullptr) st->FaildDiaryDate();
}

void w_a_diary_picture::OnEquality() {
  if (Stage2* st = services ? services->stage_as<Stage2>() : nullptr) st->ClearDiaryPicture(input01, input02, input03);
}

void w_a_diary_picture::OnInequality() {
  if (Stage2* st = services ? services->stage_as<Stage2>() : nullptr) st->FaildDiaryPicture();
}

// Stage 3: the tomato on the low table.
void w_a_tabletomato::Check() { objects::talk(services ? services->gameController : nullptr, "STAGE3_トマトつまみ"); }

void w_a_tabletomato::bind(engine::Binder<w_a_tabletomato>& b) {
  // services is injected here because Check reaches gameController through it.
  b.inject<&w_a_tabletomato::services>("StageServices").method<&w_a_tabletomato::Check>("Check");
}

// Stage 4: grandmother's toolbox, its digit lock and the parcel.
bool a_toolbox::CheckExec() {
  // Stores the first look at the toolbox in stage 4. checkToolBox keeps this object from storing
  // it twice, and the result is true whether or not anything was stored.
  if (objects::stage_no(gameController) == 4 && !checkToolBox) {
    checkToolBox = true;
    if (queryManager) queryManager->UpdObjectData("st04_check_toolbox", "CHECK");
  }
  return true;
}

// The wait for st04_papa_event applies in stage 4 alone; in other stages the lock window opens
// straight away.
void w_a_toolbox::CheckLock() {
  // The code is grandmother's birthday; until father has said so the children cannot know it.
  if (objects::stage_no(gameController) == 4 && objects::state_of(queryManager, "st04_papa_event") != "CHECK") {
    objects::talk(gameController, "st04_toolbox_early");
    return;
  }
  if (engine::alive(upwinController)) upwinController->push("a_lock", "w_", false, "", std::string("A"));
}

void w_a_toolbox::OpenBox() {
  objects::shown(toolboxClose, false);
  objects::shown(toolboxOpen, true);
}

void w_a_toolbox::bind(engine::Binder<w_a_toolbox>& b) {
  b.ref<&w_a_toolbox::toolboxClose>("toolboxClose")
      .ref<&w_a_toolbox::toolboxOpen>("toolboxOpen")
      .method<&w_a_toolbox::CheckLock>("CheckLock")
      .method<&w_a_toolbox::OpenBox>("OpenBox");
}

void w_a_lock::InitTask(const std::string&) {
  if (objects::stage_no(gameController) == 3) objects::shown(obj().find_child("item_cup"), true);
}

// The base class starts first, then InitTask is run so that the cup of stage 3 is on show from the
// beginning.
void w_a_lock::start() {
  digit_lock_window::start();
  InitTask("");
}

// Hands the toolbox over with the event, so Stage4 gets the very window this lock belongs to.
void w_a_lock::OnEquality() {
  if (Stage4* st = services ? services->stage_as<Stage4>() : nullptr) st->ClearToolboxLock(toolbox);
}

void w_a_lock::bind(engine::Binder<w_a_lock>& b) { b.ref<&w_a_lock::toolbox>("toolbox"); }

// The scissors must be in focus, but the icon to use up is fetched by name from the item box. The
// window and the area outside it each have a closed and an open picture, and all four change
// together. PackageEvent01 comes last, when the states and pictures are already in place.
void w_a_package::Check() {
  if (objects::focused_name(itemController) != "item_scissors") {
    objects::talk(gameController, "st04_lock_package");
    return;
  }
  if (engine::Object* icon = GetItemBoxElement("item_scissors"); icon && engine::alive(itemController))
    itemController->ItemUsedWithoutDestroy(icon);
  if (queryManager) queryManager->UpdObjectData("item_scissors", "USED");
  objects::shown(packageClose, false);
  objects::shown(aPackageClose, false);
  objects::shown(packageOpen, true);
  objects::shown(aPackageOpen, true);
  objects::se("pa");
  if (Stage4* st = services ? services->stage_as<Stage4>() : nullptr) st->PackageEvent01();
}

void w_a_package::bind(engine::Binder<w_a_package>& b) {
  b.ref<&w_a_package::packageClose>("packageClose")
      .ref<&w_a_package::packageOpen>("packageOpen")
      .ref<&w_a_package::aPackageClose>("aPackageClose")
      .ref<&w_a_package::aPackageOpen>("aPackageOpen")
      .method<&w_a_package::Check>("Check");
}

// Makes the component types of this area known to the registry; a new type has to be added here as
// well.
void register_area_a(engine::Registry& r) {
  r.add<a_box>();
  r.add<a_diary>();
  r.add<a_package>();
  r.add<a_table>();
  r.add<a_calendar>();
  r.add<a_limit>();
  r.add<st01_next>();
  r.add<a_kamihikoki>();
  r.add<a_hasamicase_inputbox>();
  r.add<a_hurinbox_inputbox>();
  r.add<a_tunacan_inputbox>();
  r.add<a_kibako_inputbox>();
  r.add<w_a_hurinbox_inputbox>();
  r.add<w_a_tunacan_inputbox>();
  r.add<w_a_hasamicase_inputbox>();
  r.add<w_a_kibako_inputbox>();
  r.add<w_a_tv_inputbox>();
  r.add<a_cable>();
  r.add<w_a_tana>();
  r.add<w_a_senpuki>();
  r.add<a_fan>();
  r.add<w_a_fan>();
  r.add<w_a_hasamicase>();
  r.add<w_a_table>();
  r.add<w_a_lunch>();
  // Stage 2: the treasure box, the diary and the scissors case
  r.add<a_hasamicase>();
  r.add<w_a_box>();
  r.add<w_a_item_diary>();
  r.add<w_a_diary_date>();
  r.add<w_a_diary_picture>();
  // Stage 3: the tomato on the table
  r.add<w_a_tabletomato>();
  // Stage 4: the toolbox, its lock and the parcel
  r.add<a_toolbox>();
  r.add<w_a_toolbox>();
  r.add<w_a_lock>();
  r.add<w_a_package>();
}

}  // namespace game
