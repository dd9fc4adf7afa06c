/*
 * Turns the wheels of a window lock and checks them against the answer. A tap reaches Turn, which
 * advances the value in DigitWheels, copies it to inputState, swaps the picture and compares the
 * joined code, ending in OnEquality or OnInequality. The pictures are gathered in start, while the
 * values are set up by whichever of start and Turn comes first.
 */
#include "game/objects/digit_lock_window.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"

#include <algorithm>

namespace game {

// A wheel count out of range is clamped, so 6 gives four wheels and -1 none; this also keeps the
// copy from row.top within its array.
DigitWheels::DigitWheels(const DigitLockRow& row) {
  const int n = std::clamp(row.wheels, 0, kMaxDigitWheels);
  values.assign(size_t(n), 0);
  tops.assign(row.top.begin(), row.top.begin() + n);
}

bool DigitWheels::turn(size_t i) {
  if (i >= values.size()) return false;
  // With a top of 2 a wheel runs 0, 1, 2, 0.
  values[i] = values[i] >= tops[i] ? 0 : values[i] + 1;
  return true;
}

std::string DigitWheels::code() const {
  std::string s;
  for (int v : values) s += std::to_string(v);
  return s;
}

void stop_taking_taps(engine::Object* o) {
  if (!engine::alive(o)) return;
  for (auto& c : o->components()) {
    if (auto* g = dynamic_cast<engine::Graphic*>(c.get())) g->raycast_target = false;
    if (auto* b = dynamic_cast<engine::Button*>(c.get())) b->interactable = false;
  }
  for (auto& ch : o->children()) stop_taking_taps(ch.get());
}

// The row comes from a pure virtual, which cannot be called during construction, so wheels_ begins
// with a default row and is replaced here once. Later calls return early and keep the values
// already turned.
void digit_lock_window::ensure_wheels() {
  if (wheels_ready_) return;
  wheels_ready_ = true;
  wheels_ = DigitWheels(row());
  inputState = wheels_.values;
}

engine::Object* digit_lock_window::wheel(size_t i) const {
  engine::Object* const all[kMaxDigitWheels] = {input01, input02, input03, input04};
  return i < size_t(kMaxDigitWheels) && engine::alive(all[i]) ? all[i] : nullptr;
}

void digit_lock_window::start() {
  ensure_wheels();
  const size_t n = wheels_.values.size();
  for (size_t w = 0; w < n; ++w) {
    inputSources[w].clear();
    engine::Object* o = wheel(w);
    if (!o) {
      // A missing wheel has no pictures, yet its value still counts as a digit of the code.
      engine::log::warn("game", "{}: wheel input0{} is missing", row().name, w + 1);
      continue;
    }
    for (auto& pic : o->children()) inputSources[w].push_back(pic.get());
    show_value(w);
  }
  // Only a warning, but an answer shorter than the wheel count can never match: four wheels give
  // at least four characters, so "305" stays unsolved.
  if (inputAnswer.size() != n)
    engine::log::warn("game", "{}: the answer \"{}\" does not have one digit per wheel ({})", row().name, inputAnswer, n);
}

void digit_lock_window::show_value(size_t wheel) {
  auto& pics = inputSources[wheel];
  for (engine::Object* p : pics) objects::shown(p, false);
  const size_t v = size_t(wheels_.values[wheel]);
  // A value with no picture leaves the wheel blank, since all were hidden above.
  if (v < pics.size()) objects::shown(pics[v], true);
}

void digit_lock_window::Turn(int wheel) {
  ensure_wheels();
  // The order matters: a locked window must not reach turn, which changes the value, and a
  // negative index must be refused before the cast makes it huge. A wheel the row lacks fails in
  // turn.
  if (input_lock || wheel < 0 || !wheels_.turn(size_t(wheel))) return;
  inputState = wheels_.values;
  if (!row().turn_sound.empty()) objects::se(std::string(row().turn_sound));
  show_value(size_t(wheel));
  if (wheels_.code() == inputAnswer) {
    // The lock is frozen before OnEquality runs, so the handler already finds input_lock set.
    if (row().freeze_when_solved) {
      input_lock = true;
      stop_taps();
    }
    OnEquality();
  } else {
    OnInequality();
  }
}

std::vector<engine::Object*> digit_lock_window::wheel_objects() const {
  std::vector<engine::Object*> out;
  const int n = std::clamp(row().wheels, 0, kMaxDigitWheels);
  for (int w = 0; w < n; ++w)
    if (engine::Object* o = wheel(size_t(w))) out.push_back(o);
  return out;
}

void digit_lock_window::stop_taps() {
  for (engine::Object* o : wheel_objects()) stop_taking_taps(o);
}

void digit_lock_window::bind(engine::Binder<digit_lock_window>& b) {
  b.field<&digit_lock_window::inputAnswer>("inputAnswer")
      .ref<&digit_lock_window::input01>("input01")
      .ref<&digit_lock_window::input02>("input02")
      .ref<&digit_lock_window::input03>("input03")
      .ref<&digit_lock_window::input04>("input04")
      .method<&digit_lock_window::Input01>("Input01")
      .method<&digit_lock_window::Input02>("Input02")
      .method<&digit_lock_window::Input03>("Input03")
      .method<&digit_lock_window::Input04>("Input04")
      .method<&digit_lock_window::InitTask>("InitTask")
      .method<&digit_lock_window::CurrentCode>("CurrentCode")
      .property<&digit_lock_window::input_lock>("input_lock");
}

}  // namespace game
