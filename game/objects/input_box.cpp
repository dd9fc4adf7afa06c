/*
 * Runs the puzzle locks: buttons change the numbers in Locknums, the display follows, and
 * KeyCheck() compares them with answers. A match starts a short delay in update(), after which
 * "_Inputbox_success" is sent to the object's scripts. The variants mostly replace wire() and
 * after_arrays() to give each button its own stepping rule and drawing. Whatever the rule, a press
 * must store its number before it calls KeyCheck(). Success also needs isClearconditions, which
 * getConditions() sets from the item states.
 */
#include "game/objects/input_box.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/stage/query_manager_script.hpp"

#include <algorithm>

namespace game {

namespace {
// Gives the number of wheel positions. Since the result is used as a limit for indexes, the filled
// entries must come first and the blanks last.
int count_non_empty(const std::vector<std::string>& v) {
  return int(std::count_if(v.begin(), v.end(), [](const std::string& s) { return !s.empty(); }));
}
}  // namespace

const char* InputBox::key_sound(SE_TYPE t) {
  switch (t) {
    case SE_TYPE::MOKUZAI: return "hako_open2";
    case SE_TYPE::PANEL:
    case SE_TYPE::TETU: return "pura_btn";
    case SE_TYPE::UI: return "keyboard1";
  }
  return "hako_open2";
}

void InputBox::awake() {
  // Init() clears numbers and answers, so running it twice would lose both and add the handlers
  // again.
  if (set_up_) return;
  set_up_ = true;
  Init();
}

void InputBox::Init() {
  input_disps.assign(size_t(control_slots()), nullptr);
  input_btns.assign(size_t(control_slots()), nullptr);
  Locknums.assign(size_t(setting_slots()), 0);
  // Answers written before this point are lost; they belong after setup, which
  // "_Inputbox_setup_complete" announces.
  answers.assign(size_t(setting_slots()), 0);
  // Only ever grows the list; the added entries are empty and count_non_empty() leaves them out,
  // so they add no wheel positions.
  AddressSprites.resize(size_t(std::max<int>(symbol_slots(), int(AddressSprites.size()))));
  // The hook has to sit between sizing and wiring: InputBoxKeycase sizes base_y_ in it and fills
  // that from wire().
  after_arrays();
  for (int k = 1; k <= 10; ++k) {
    const size_t i = size_t(k - 1);
    // Child names count from 1 and the arrays from 0, so "input_disp1" goes to slot 0. The display
    // is stored before wire() runs for the same slot, as some variants read it there.
    if (engine::Object* d = obj().find_child("input_disp" + std::to_string(k)); d && i < input_disps.size()) input_disps[i] = d;
    engine::Object* c = obj().find_child("input" + std::to_string(k));
    auto* button = c ? c->get_component<engine::Button>() : nullptr;
    if (button && i < input_btns.size()) {
      input_btns[i] = button;
      wire(int(i), button);
    }
    engine::Object* down = obj().find_child("input_down" + std::to_string(k));
    if (auto* db = down ? down->get_component<engine::Button>() : nullptr; db && i < 9) {
      // Grows only as far as needed and leaves gaps null: a lone "input_down3" gives three
      // entries, the first two empty.
      down_btns.resize(std::max(down_btns.size(), i + 1), nullptr);
      down_btns[i] = db;
      db->on_click.add({this, "LockDown"}, [this, i] { LockDown(int(i)); });
    }
  }
  engine::call_all(&obj(), "_Inputbox_setup_complete");
}

void InputBox::wire(int i, engine::Button* button) {
  if (i >= 9) return;  // the base lock has nine wheels
  button->on_click.add({this, "LockNo"}, [this, i] { LockNo(i); });
}

// Steps one picture forward and wraps at the number of filled pictures: with four, 3 is followed
// by 0. With none the wheel stays at 0.
void InputBox::LockNo(int i) {
  if (!has_control(i)) return;
  int& v = Locknums[size_t(i)];
  v += 1;
  if (v >= count_non_empty(AddressSprites)) v = 0;
  if (size_t(v) < AddressSprites.size()) set_display_picture(i, AddressSprites[size_t(v)]);
  KeyCheck();
}

// The reverse of LockNo(): with four pictures 0 goes to 3. Without pictures it returns before any
// sound or check.
void InputBox::LockDown(int i) {
  if (!has_control(i)) return;
  const int n = count_non_empty(AddressSprites);
  if (n <= 0) return;
  int& v = Locknums[size_t(i)];
  v = v <= 0 ? n - 1 : v - 1;
  if (size_t(v) < AddressSprites.size()) set_display_picture(i, AddressSprites[size_t(v)]);
  KeyCheck();
}

// Each named item must be in the wanted state, and the first mismatch settles the result as false.
// An entry "none" ends the walk with true. An empty or null list leaves the flag unchanged.
void InputBox::getConditions(const LockConditions* conditions) {
  if (!conditions) return;
  for (auto& [name, want] : *conditions) {
    if (name == "none") {
      isClearconditions = true;
      return;
    }
    const std::string actual = objects::state_of(queryManager, name);
    if (actual != want) {
      engine::log::info("game", "クリア条件を満たしていません === {} === {}", name, actual);
      isClearconditions = false;
      return;
    }
    isClearconditions = true;
  }
}

void InputBox::KeyCheck() {
  // Each press cancels a success that is still waiting, so turning a wheel past the right answer
  // within the delay does not open the lock.
  addTime = 0;
  isadtime = false;
  for (size_t i = 0; i < 8 && i < Locknums.size(); ++i) engine::log::info("game", "input{} == {}", i + 1, Locknums[i]);
  std::string all;
  for (size_t i = 0; i < Locknums.size(); ++i) all += (i ? ", " : "") + std::to_string(Locknums[i]);
  engine::log::info("game", "{}", all);
  // The window script re-evaluates its preconditions (the first other script that can).
  for (auto& c : obj().components()) {
    engine::Component* s = c.get();
    // Other locks and graphics are passed over, so the call goes to a script that is neither.
    if (!engine::alive(s) || dynamic_cast<InputBox*>(s) || dynamic_cast<engine::Graphic*>(s)) continue;
    if (!engine::has_method(s, "getConditions")) continue;
    engine::call(s, "getConditions");
    // Only the first script that offers the method is asked. This happens before isClearconditions
    // is tested, so a change it makes counts for the same press.
    break;
  }
  // The sound comes before the tests, so a press is heard even while the conditions are not met.
  objects::se(key_sound(se_type));
  if (!isClearconditions) return;
  // Missing slots count as 0 on both sides, so a four-wheel lock compares its four numbers and
  // then 0 with 0 for the rest.
  for (size_t i = 0; i < 9; ++i) {
    const int have = i < Locknums.size() ? Locknums[i] : 0;
    const int want = i < answers.size() ? answers[i] : 0;
    if (have != want) return;
  }
  // Success is only armed here; update() reports it.
  isadtime = true;
}

void InputBox::update() {
  if (!isadtime) return;
  addTime += engine::Time::delta_time();
  // Leaves the last picture visible for 0.3 seconds before the lock reacts.
  if (addTime < 0.3f) return;
  // Cleared before the call so that success is reported once per match.
  isadtime = false;
  engine::call_all(&obj(), "_Inputbox_success");
}

// Null when the slot is out of range, its display is gone or it has no image.
engine::Image* InputBox::display_image(int i) const {
  if (i < 0 || size_t(i) >= input_disps.size() || !engine::alive(input_disps[size_t(i)])) return nullptr;
  return input_disps[size_t(i)]->get_component<engine::Image>();
}

void InputBox::set_display_picture(int i, const std::string& picture) {
  if (auto* img = display_image(i)) img->src = picture;
}

// Turns the object itself, so it works on a display without an image.
void InputBox::set_display_rotation(int i, float degrees) {
  if (i < 0 || size_t(i) >= input_disps.size() || !engine::alive(input_disps[size_t(i)])) return;
  input_disps[size_t(i)]->rect().rotation = degrees;
}

void InputBox::bind(engine::Binder<InputBox>& b) {
  b.inject<&InputBox::queryManager>("QueryManager", "queryManager")
      .field<&InputBox::AddressSprites>("AddressSprites")
      .field<&InputBox::se_type>("se_type")
      .method<&InputBox::LockNo1>("LockNo1")
      .method<&InputBox::LockNo2>("LockNo2")
      .method<&InputBox::LockNo3>("LockNo3")
      .method<&InputBox::LockNo4>("LockNo4")
      .method<&InputBox::LockNo5>("LockNo5")
      .method<&InputBox::LockNo6>("LockNo6")
      .method<&InputBox::LockNo7>("LockNo7")
      .method<&InputBox::LockNo8>("LockNo8")
      .method<&InputBox::LockNo9>("LockNo9")
      .property<&InputBox::isClearconditions>("isClearconditions")
      .property<&InputBox::isadtime>("isadtime");
}

// ---------------------------------------------------------------- InputBoxHurin
// A wheel turned by one step shows its insect a further 45 degrees clockwise.
void InputBoxHurin::after_arrays() {
  // Locknums is still all zero here, so each slot starts at position 0 with its insect type packed
  // above it: type 2 at position 3 is stored as 2 * TypeDigit + 3.
  for (size_t i = 0; i < 2 && i < Locknums.size() && i < MushiTypes.size(); ++i) Locknums[i] += TypeDigit * MushiTypes[i];
}

void InputBoxHurin::wire(int i, engine::Button* button) {
  if (i >= 2) return;
  button->on_click.add({this, "Press"}, [this, i] { Press(i); });
}

// Unpacks type and position again and redraws both; position 3 is shown at 135 degrees.
void InputBoxHurin::draw(int i) {
  if (!has_control(i)) return;
  const int v = Locknums[size_t(i)];
  const int type = v / TypeDigit;
  const int position = v % TypeDigit;
  if (type >= 0 && size_t(type) < AddressSprites.size() && !AddressSprites[size_t(type)].empty())
    set_display_picture(i, AddressSprites[size_t(type)]);
  set_display_rotation(i, 45.f * float(position));
}

// Only the position moves, from 7 back to 0, and the type is packed in again unchanged. The
// picture therefore needs no redraw, just the rotation.
void InputBoxHurin::Press(int i) {
  if (!has_control(i) || i >= 2) return;
  int& v = Locknums[size_t(i)];
  const int type = v / TypeDigit;
  const int position = (v % TypeDigit + 1) % 8;
  v = position + TypeDigit * type;
  set_display_rotation(i, 45.f * float(position));
  KeyCheck();
}

// The packed numbers carry type and position together, so each insect keeps its angle when it
// changes places. MushiTypes is swapped as well to stay in step with them.
void InputBoxHurin::Exchange() {
  if (Locknums.size() < 2 || MushiTypes.size() < 2) return;
  std::swap(MushiTypes[0], MushiTypes[1]);
  std::swap(Locknums[0], Locknums[1]);
  draw(0);
  draw(1);
  KeyCheck();
}

void InputBoxHurin::bind(engine::Binder<InputBoxHurin>& b) {
  b.method<&InputBoxHurin::Exchange>("Exchange").field<&InputBoxHurin::MushiTypes>("MushiTypes");
}

// ---------------------------------------------------------------- InputBoxTv
const std::vector<std::string>* InputBoxTv::list_for(int i) const {
  // The outer wheels 0 and 3 share one picture list and the inner wheels 1 and 2 the other.
  switch (i) {
    case 0:
    case 3: return &Sprites1;
    case 1:
    case 2: return &Sprites2;
    default: return nullptr;
  }
}

void InputBoxTv::wire(int i, engine::Button* button) {
  if (i >= 4) return;
  button->on_click.add({this, "Press"}, [this, i] {
    const auto* list = list_for(i);
    // The empty test also protects the modulo below from dividing by zero.
    if (!list || list->empty() || !has_control(i)) return;
    int& v = Locknums[size_t(i)];
    v = (v + 1) % int(list->size());
    set_display_picture(i, (*list)[size_t(v)]);
    KeyCheck();
  });
}

void InputBoxTv::bind(engine::Binder<InputBoxTv>& b) {
  b.field<&InputBoxTv::Sprites1>("Sprites1").field<&InputBoxTv::Sprites2>("Sprites2");
}

// ---------------------------------------------------------------- InputBoxMonooki
void InputBoxMonooki::wire(int i, engine::Button* button) {
  if (i >= 4) return;
  button->on_click.add({this, "Press"}, [this, i] {
    if (!has_control(i)) return;
    int& v = Locknums[size_t(i)];
    v = (v + 1) % 4;
    // Each wheel has its own block of four pictures: wheel 2 at position 3 shows picture 11. If
    // that picture does not exist, the number still changes and is checked.
    const size_t pic = size_t(v + 4 * i);
    if (pic < AddressSprites.size()) set_display_picture(i, AddressSprites[pic]);
    KeyCheck();
  });
}

// ---------------------------------------------------------------- order locks
void InputBoxOrder::after_arrays() {
  // Press numbers start at 1, so a 0 in answers marks a cell that no press can match.
  ClickCount = 1;
  CountForSection.assign(size_t(width()), 0);
}

void InputBoxOrder::wire(int i, engine::Button* button) {
  if (i >= width()) return;
  button->on_click.add({this, "OnPress"}, [this, i] { OnPress(i); });
}

// Checks the order of presses. Each button is a column and each repeat press of it moves one row
// down, and the cell reached must hold the current press number in answers. With width 3, the
// second press of button 1 falls in cell 1 + 3 * 1 = 4.
void InputBoxOrder::OnPress(int i) {
  const int w = width();
  if (i < 0 || i >= w || size_t(i) >= CountForSection.size()) return;
  // A function and not a stored value, because the reset below changes the row.
  auto cell = [&] { return size_t(i + w * CountForSection[size_t(i)]); };
  if (cell() >= answers.size() || ClickCount != answers[cell()]) {
    // A wrong press clears the attempt and is itself recorded as press 1 of a new one. With
    // answers 2, 1 for two buttons, pressing 0 fails and leaves 1 in cell 0; pressing 1 then
    // resets again and starts correctly, and 0 completes it.
    ClickCount = 1;
    std::fill(Locknums.begin(), Locknums.end(), 0);
    std::fill(CountForSection.begin(), CountForSection.end(), 0);
  }
  if (cell() < Locknums.size()) Locknums[cell()] = ClickCount;
  KeyCheck();
  ClickCount += 1;
  CountForSection[size_t(i)] += 1;
}

// ---------------------------------------------------------------- InputBoxKeisandoriru
void InputBoxKeisandoriru::OnInput(int i) {
  // Slot 0 steps through the red pictures and slot 1 through the blue ones; any other slot is
  // ignored.
  const std::vector<std::string>* list = i == 0 ? &RedSprites : i == 1 ? &BlueSprites : nullptr;
  if (!list || list->empty() || !has_control(i)) return;
  int& v = Locknums[size_t(i)];
  v = (v + 1) % int(list->size());
  if (size_t(v) >= list->size()) return;
  set_display_picture(i, (*list)[size_t(v)]);
  KeyCheck();
}

void InputBoxKeisandoriru::bind(engine::Binder<InputBoxKeisandoriru>& b) {
  b.field<&InputBoxKeisandoriru::RedSprites>("RedSprites")
      .field<&InputBoxKeisandoriru::BlueSprites>("BlueSprites")
      .method<&InputBoxKeisandoriru::OnInput>("OnInput");
}

// ---------------------------------------------------------------- InputBoxSpeaker
void InputBoxSpeaker::wire(int i, engine::Button* button) {
  if (i >= 3) return;
  button->on_click.add({this, "Press"}, [this, i] {
    // Each of the three slots has a list of its own, and the lists may differ in length because
    // the wrap uses the list's size.
    const std::vector<std::string>* list = i == 0 ? &Sprites1 : i == 1 ? &Sprites2 : &Sprites3;
    if (list->empty() || !has_control(i)) return;
    int& v = Locknums[size_t(i)];
    v = (v + 1) % int(list->size());
    set_display_picture(i, (*list)[size_t(v)]);
    KeyCheck();
  });
}

void InputBoxSpeaker::bind(engine::Binder<InputBoxSpeaker>& b) {
  b.field<&InputBoxSpeaker::Sprites1>("Sprites1")
      .field<&InputBoxSpeaker::Sprites2>("Sprites2")
      .field<&InputBoxSpeaker::Sprites3>("Sprites3");
}

// ---------------------------------------------------------------- InputBoxWoodbox
void InputBoxWoodbox::wire(int i, engine::Button* button) {
  if (i >= 4) return;
  button->on_click.add({this, "Press"}, [this, i] {
    if (!has_control(i)) return;
    int& v = Locknums[size_t(i)];
    // Eight positions of 45 degrees make a full turn, so 7 at 315 degrees is followed by 0.
    v = (v + 1) % 8;
    set_display_rotation(i, 45.f * float(v));
    KeyCheck();
  });
}

// ---------------------------------------------------------------- InputBoxFish
void InputBoxFish::wire(int i, engine::Button* button) {
  if (i >= 3) return;
  button->on_click.add({this, "Press"}, [this, i] {
    if (!has_control(i)) return;
    int& v = Locknums[size_t(i)];
    // Four positions stand at 0, 45, 90 and 135 degrees.
    v = (v + 1) % 4;
    set_display_rotation(i, float((45 * v) % 180));
    KeyCheck();
  });
}

// ---------------------------------------------------------------- InputBoxHanginglantern
void InputBoxHanginglantern::wire(int i, engine::Button* button) {
  if (i >= 5) return;
  button->on_click.add({this, "Press"}, [this, i] {
    if (!has_control(i)) return;
    int& v = Locknums[size_t(i)];
    v = (v + 1) % 2;
    // The image is switched by its alpha: 1 is fully visible and 0 fully transparent, while the
    // object stays active.
    if (auto* img = display_image(i)) img->color.a = v == 1 ? 1.f : 0.f;
    KeyCheck();
  });
}

// ---------------------------------------------------------------- InputBoxKeycase
// The keys slide from where the scene put them: up by 100 for 1, down by 100 for 2 (the canvas
// counts y downwards).
void InputBoxKeycase::after_arrays() { base_y_.assign(input_disps.size(), 0.f); }

void InputBoxKeycase::wire(int i, engine::Button* button) {
  if (i >= 3) return;
  // Remembers the resting height before any press. It relies on Init() having stored this display
  // and sized base_y_ already.
  if (size_t(i) < input_disps.size() && engine::alive(input_disps[size_t(i)]) && size_t(i) < base_y_.size())
    base_y_[size_t(i)] = input_disps[size_t(i)]->rect().pos.y;
  button->on_click.add({this, "Press"}, [this, i] {
    if (!has_control(i)) return;
    int& v = Locknums[size_t(i)];
    v = (v + 1) % 3;
    // Worked out from the remembered height and not the current one, so repeated presses do not
    // make the key drift.
    if (engine::Object* d = input_disps[size_t(i)]; engine::alive(d) && size_t(i) < base_y_.size())
      d->rect().pos.y = base_y_[size_t(i)] + (v == 1 ? -100.f : v == 2 ? 100.f : 0.f);
    KeyCheck();
  });
}

// ---------------------------------------------------------------- InputBoxReheater
void InputBoxReheater::wire(int i, engine::Button* button) {
  if (i >= 4) return;
  button->on_click.add({this, "Press"}, [this, i] {
    if (!has_control(i)) return;
    // The number stored is the count before this press. Counting from 0 with answers 2, 0, 3, 1,
    // the right order is button 1, 3, 0, 2.
    const int value = clickCount;
    Locknums[size_t(i)] = value;
    KeyCheck();
    clickCount += 1;
    // A wrong press restarts the count for the next one but leaves the stored numbers alone; they
    // are overwritten as the buttons are pressed again.
    if (size_t(i) >= answers.size() || value != answers[size_t(i)]) clickCount = 0;
  });
}

// ---------------------------------------------------------------- InputBoxSmallBox
void InputBoxSmallBox::after_arrays() {
  // The first button starts at 0 and the other three at 1, in place of the usual zeros.
  const int start[] = {0, 1, 1, 1};
  for (size_t i = 0; i < 4 && i < Locknums.size(); ++i) Locknums[i] = start[i];
}

void InputBoxSmallBox::wire(int i, engine::Button* button) {
  if (i >= 4) return;
  button->on_click.add({this, "OnClick"}, [this, i] { OnClick(i, false); });
}

// Flips a button between 0 and 1. With redraw_only the current state is drawn again without a
// flip, a sound or a check.
void InputBoxSmallBox::OnClick(int i, bool redraw_only) {
  if (!has_control(i)) return;
  int& v = Locknums[size_t(i)];
  if (!redraw_only) v = (v + 1) % 2;
  // Two pictures per button: button 3 in state 1 shows picture 7.
  const size_t pic = size_t(v + 2 * i);
  if (pic < AddressSprites.size() && !AddressSprites[pic].empty()) set_display_picture(i, AddressSprites[pic]);
  if (!redraw_only) KeyCheck();
}

void InputBoxSmallBox::bind(engine::Binder<InputBoxSmallBox>& b) { b.method<&InputBoxSmallBox::OnClick>("OnClick"); }

void register_input_boxes(engine::Registry& r) {
  r.add<InputBox>();
  r.add<InputBoxHurin>();
  r.add<InputBoxTv>();
  r.add<InputBoxMonooki>();
  r.add<InputBoxMonooki2>();
  r.add<InputBoxContainer>();
  r.add<InputBoxKeisandoriru>();
  r.add<InputBoxSpeaker>();
  r.add<InputBoxWoodbox>();
  r.add<InputBoxFish>();
  r.add<InputBoxHanginglantern>();
  r.add<InputBoxKeycase>();
  r.add<InputBoxReheater>();
  r.add<InputBoxSmallBox>();
}

}  // namespace game
