/*
 * Turns taps on the low table into progress through two tasks. In w_a_table, Check passes a tap to
 * pour, lay or take_back according to the focused inventory item; pour and lay both end in
 * check_complete, since tea and chopsticks may be finished in either order. In w_a_lunch, bite
 * moves one counter per dish from 0 to 2, and check_complete waits for the three. Both classes
 * latch complete_, so the stage script is told of the result once.
 */
#include "game/objects/lunch_windows.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/util/by_name.hpp"

#include <cstdio>

namespace game {

namespace {
// Pads the number as the object and item names need it: 3 gives "03", 12 gives "12".
std::string two_digits(int n) {
  char buf[12];  // room for any int, so that the format can never truncate
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The pair number of a chopsticks item ("item_chopsticks_03" → 3); 0 when it has none.
int pair_number(const std::string& name) {
  // stoi throws both when no digits follow the prefix and when the value does not fit an int;
  // either case becomes 0, which lay ignores.
  const std::string prefix = "item_chopsticks_";
  const auto at = name.find(prefix);
  if (at == std::string::npos) return 0;
  try {
    return std::stoi(name.substr(at + prefix.size()));
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

// ---------------------------------------------------------------- w_a_table
void w_a_table::InitTask(const std::string&) { dispose(); }

engine::Object* w_a_table::place(int position) const {
  if (position < 0 || position >= int(kPositions.size())) return nullptr;
  return obj().find_child(kPositions[size_t(position)]);
}

// The numbers are joined without separators, so {4, 3, 0, 2} gives "4302".
std::string w_a_table::CurrentOrder() const {
  std::string order;
  for (int n : chopstickPos) order += std::to_string(n);
  return order;
}

void w_a_table::Check(int position) {
  if (position < 0 || position >= int(chopstickPos.size())) return;
  engine::log::info("game", "{}", CurrentOrder());
  const std::string focused = objects::focused_name(itemController);
  if (focused == "item_pod") {
    engine::Component* st = objects::stage_script(gameController);
    if (member_is_set(st, "openPod")) pour(position);
    else objects::talk(gameController, "st01_pod_unopen");
    return;
  }
  // With a pair in hand, a tap on an occupied place only returns the pair lying there; a further
  // tap lays the new one. Overwriting the slot would lose the old pair's number, which take_back
  // needs.
  if (focused.find("item_chopsticks") != std::string::npos) {
    if (chopstickPos[size_t(position)] != 0) take_back(position);
    else lay(position, pair_number(focused));
    return;
  }
  // With something else or nothing selected, a pair can be picked up only until the order is
  // right; after that the pairs stay put while the remaining tea is poured.
  if (CurrentOrder() != chopstickAnswer) take_back(position);
}

void w_a_table::pour(int position) {
  engine::Object* tea = objects::at(place(position), "tea");
  // A cup that is already full takes no more: only four pours fill the four cups.
  if (tea && tea->active_self()) return;
  objects::shown(tea, true);
  objects::se("water");
  teaCount += 1;
  // The pod serves all four cups, so it is reported as used only when teaCount goes from 3 to 4.
  // Check calls pour only with the pod focused, so ItemFocusObj is the pod here.
  if (teaCount == 4 && engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutDestroy(itemController->ItemFocusObj);
  check_complete();
}

void w_a_table::lay(int position, int pair) {
  if (pair <= 0) return;
  chopstickPos[size_t(position)] = pair;
  objects::se("put");
  objects::shown_at(place(position), "chopsticks/chopsticks_" + two_digits(pair), true);
  if (engine::alive(itemController) && engine::alive(itemController->ItemFocusObj))
    itemController->ItemUsedWithoutDestroy(itemController->ItemFocusObj);
  check_complete();
}

void w_a_table::take_back(int position) {
  // Read before the slot is cleared, because it names both the picture to hide and the item to
  // hand back: 3 gives "chopsticks/chopsticks_03" and "item_chopsticks_03".
  const int pair = chopstickPos[size_t(position)];
  if (pair == 0) return;
  chopstickPos[size_t(position)] = 0;
  objects::shown_at(place(position), "chopsticks/chopsticks_" + two_digits(pair), false);
  if (engine::alive(itemController)) itemController->ItemGet("item_chopsticks_" + two_digits(pair), {}, true);
}

void w_a_table::check_complete() {
  if (complete_ || teaCount < 4 || CurrentOrder() != chopstickAnswer) return;
  complete_ = true;
  if (queryManager) queryManager->UpdObjectData("st01_set_lunch", "CHECK");
  objects::shown(aChopstickObject, true);
  for (engine::Object* o : aTeaObjectList) objects::shown(o, true);
  if (engine::Component* st = objects::stage_script(gameController)) engine::call(st, "CheckLunchEvent");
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

// ---------------------------------------------------------------- w_a_lunch
// Each dish has two pictures (full, half eaten): the first bite shows the second, the second
// bite leaves the dish empty.
void w_a_lunch::bite(std::vector<engine::Object*>& pictures, int& count) {
  // The count doubles as the index of the picture on show: at 0 picture 0 gives way to picture 1,
  // at 1 picture 1 is hidden, at 2 nothing happens. With fewer pictures the count still rises, so
  // the meal can be finished.
  if (count >= 2) return;
  if (size_t(count) < pictures.size()) objects::shown(pictures[size_t(count)], false);
  count += 1;
  if (count == 1 && pictures.size() > 1) objects::shown(pictures[1], true);
}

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

void w_a_lunch::EatSomen() {
  // somenCount rises only at the end of the two-second routine, so without this flag a second tap
  // would start another routine over the same mouthful.
  if (isSomenEating) return;
  if (somenCount >= 2) {
    check_complete();
    return;
  }
  start_routine(SomenRoutine(), "EatSomen");
}

engine::Routine w_a_lunch::SomenRoutine() {
  isSomenEating = true;
  if (engine::alive(eatSomenAnime)) {
    eatSomenAnime->obj().set_active(true);
    eatSomenAnime->Play(eatSomenClip);
  }
  co_await engine::wait_seconds(1.5f);
  objects::se("somen");
  co_await engine::wait_seconds(0.5f);
  // Checked again because the animator may have gone during the waits.
  if (engine::alive(eatSomenAnime)) eatSomenAnime->obj().set_active(false);
  bite(somenPictures, somenCount);
  isSomenEating = false;
  check_complete();
}

void w_a_lunch::check_complete() {
  if (complete_ || riceBallCount < 2 || teaCount < 2 || somenCount < 2) return;
  // Latched when the timer is set, not when it fires; otherwise another tap within that second
  // would schedule the ending twice.
  complete_ = true;
  engine::Timers::instance().after(object(), 1.f, false, [this] {
    if (queryManager) queryManager->UpdObjectData("st01_eat_lunch", "CHECK");
    objects::shown(aChopstickObject, false);
    for (engine::Object* o : aTeaObjectList) objects::shown(o, false);
    if (engine::Component* st = objects::stage_script(gameController)) engine::call(st, "LunchEvent02");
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

}  // namespace game
