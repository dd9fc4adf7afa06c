/*
 * Runs what happens when the player arrives on a screen, and maps the "next" buttons to section
 * numbers, with 0 for a key that leads nowhere. Game::OnCompleteMove calls OnShowScreen after a
 * move, and the area passes its button pattern and a lambda of stage events to show_area. The same
 * screen can be shown many times in a stage, so one-time events guard themselves with a counter or
 * a flag. Areas also hand state to each other through the stage script: what E records in stage 5
 * decides what C shows.
 */
#include "game/stage/areas.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stages/stage4.hpp"
#include "game/stages/stage_names.hpp"

namespace game {

// ---------------------------------------------------------------- A 居間
int A::NextSection(const std::string& Key) { return Key == "next" ? 1 : 0; }

// The cast gives null when there is no stage script or it is another stage's, so papaEvent is read
// just when a Stage4 is there.
void A::OnShowScreen() {
  show_area('A', false, false, false, [&] {
    // Stage 4: the courier has been; the parcel now stands in the living room.
    if (auto* st = dynamic_cast<Stage4*>(stage_script()); st && stage_no() == 4 && st->papaEvent == 1) {
      set_shown("a_package", true);
      // Moves the counter past the value tested above, so a second visit does not repeat the line.
      // The event of area B waits for 3, so going to the garden straight after this does not set
      // it off.
      st->papaEvent = 2;
      if (gameController) gameController->SerifShow("st04_move_house");
    }
  });
}

// ---------------------------------------------------------------- B 庭先
int B::NextSection(const std::string& Key) { return Key == "next" ? 2 : 0; }

void B::objInit() {
  ABCDEFG::objInit();
  engine::log::info("game", "{}", stage_no());
}

// Swaps the first pair of objects, switched on by the stage 4 rows, for the second pair. Setting
// papaEvent from 3 to 4 keeps the swap to one visit.
void B::OnShowScreen() {
  show_area('B', false, false, true, [&] {
    // Stage 4: while the vegetables went to the shop, father has cut the planks.
    if (auto* st = dynamic_cast<Stage4*>(stage_script()); st && stage_no() == 4 && st->papaEvent == 3) {
      set_shown("b_wood_01", false);
      set_shown("b_papa_01", false);
      set_shown("b_wood_02", true);
      set_shown("b_papa_02", true);
      st->papaEvent = 4;
    }
  });
}

// ---------------------------------------------------------------- C 階段
int C::NextSection(const std::string& Key) { return Key == "next" ? 3 : 0; }

// Has no one-time guard: both flags are read at each showing. Showing c_boys again changes
// nothing, but EnableBeetle is sent on each visit while treeIce is set.
void C::OnShowScreen() {
  show_area('C', true, true, false, [&] {
    if (stage_no() == 5) {
      StageCommon* st = stage_script();
      if (stage_flag_set(st, stage_names::st5::checkBoys)) set_shown("c_boys", true);
      if (stage_flag_set(st, stage_names::st5::treeIce)) stage_event(st, stage_names::st5::EnableBeetle);
    }
  });
}

// ---------------------------------------------------------------- D 空地
int D::NextSection(const std::string& Key) { return Key == "next" ? 4 : 0; }

void D::OnShowScreen() {
  show_area('D', false, true, false, [&] {
    const int n = stage_no();
    if (n == 7 && stage_flag_set(stage_script(), stage_names::st7::useGlass)) set_shown("d_base", true);
    // checkBridge is set before the calls, so the event cannot start twice even if one of them
    // leads back here.
    if (n == 3 && !checkBridge) {
      checkBridge = true;
      if (queryManager) queryManager->UpdObjectData("st03_move_bridge", "CHECK");
      if (gameController) gameController->SerifShow("st03_move_bridge");
    }
  });
}

void D::bind(engine::Binder<D>& b) { b.property<&D::checkBridge>("checkBridge"); }

// ---------------------------------------------------------------- E 商店
void E::OnShowScreen() {
  // The member checkBoys keeps the event to one run, while the stage flag of the same name tells
  // area C to show c_boys on its next showing.
  show_area('E', true, false, false, [&] {
    if (stage_no() == 5 && !checkBoys) {
      checkBoys = true;
      StageCommon* st = stage_script();
      set_stage_flag(st, stage_names::st5::boys, obj().find_child("e_boys"));
      set_stage_flag(st, stage_names::st5::checkBoys, true);
      if (gameController) gameController->SerifShow("st05_boys_event_01");
    }
  });
}

void E::bind(engine::Binder<E>& b) { b.property<&E::checkBoys>("checkBoys"); }

// ---------------------------------------------------------------- F 抜け道
int F::NextSection(const std::string& Key) {
  if (Key == "next") return 5;
  if (Key == "next2") return 6;
  return 0;
}

void F::objInit() {
  ABCDEFG::objInit();
  // Runs after the base pass so that these values are the last word. The stage 8 row stops taps on
  // f_rope itself; its child rope has a picture of its own and needs the same.
  if (stage_no() == 8)
    if (engine::Object* rope = obj().find_path("f_rope/rope"))
      if (auto* img = rope->get_component<engine::Image>()) {
        img->color = engine::Color::white();
        img->raycast_target = false;
      }
}

void F::OnShowScreen() {
  show_area('F', false, false, true, [&] {
    StageCommon* st = stage_script();
    // The ball appears between two flags: ballLeave set and ballGet not yet set. Without the
    // second test it would come back after being taken.
    if (stage_no() == 8 && stage_flag_set(st, stage_names::st8::ballLeave) && !stage_flag_set(st, stage_names::st8::ballGet)) set_shown("item_ball", true);
  });
}

// ---------------------------------------------------------------- G 神社
void G::OnShowScreen() { show_area('G', false, false, true, [&] {}); }

// ---------------------------------------------------------------- H トンネル
void H::OnShowScreen() { show_area('H', false, false, true, [&] {}); }

}  // namespace game
