#include "game/stage/areas.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/util/by_name.hpp"

namespace game {

// ---------------------------------------------------------------- A 居間
int A::NextSection(const std::string& Key) { return Key == "next" ? 1 : 0; }

void A::objInit() {
  ABCDEFG::objInit();
  const int st = stage_no();
  if (st == 1) {
    for (auto* n : {"a_tray", "item_pod", "item_chopsticks", "a_table", "a_limit"}) set_shown(n, true);
    set_shown("next", false);
  } else if (st == 4) {
    set_shown("a_toolbox", true);
  } else if (st >= 5 && st <= 7) {
    set_shown("a_riceball", true);
    set_shown("a_diary", true);
  } else if (st == 8) {
    set_shown("a_riceball", true);
    set_shown("a_riceball/dish/riceball", false);
    set_shown("a_diary", true);
  }
}

void A::OnShowScreen() {
  show_area('A', false, false, false, [&] {
    if (stage_no() == 4) {
      engine::Component* st = stage_script();
      if (member_int(st, "papaEvent") == 1) {
        set_shown("a_package", true);
        set_member(st, "papaEvent", 2);
        if (gameController) gameController->SerifShow("st04_move_house");
      }
    }
  });
}

// ---------------------------------------------------------------- B 庭先
int B::NextSection(const std::string& Key) { return Key == "next" ? 2 : 0; }

void B::objInit() {
  ABCDEFG::objInit();
  const int st = stage_no();
  engine::log::info("game", "{}", st);
  switch (st) {
    case 2:
      set_shown("b_laundry_key", true);
      set_shown("b_mama", true);
      set_shown("next", false);
      break;
    case 4:
      set_shown("b_morning_glory", false);
      set_shown("b_wood_01", true);
      set_shown("b_papa_01", true);
      break;
    case 5:
      set_shown("b_morning_glory", false);
      break;
    case 6:
      set_shown("b_morning_glory", false);
      set_shown("b_laundry", false);
      set_shown("b_none_laundr", true);
      set_shown("b_mosquitocoil", true);
      break;
    case 7:
    case 8:
      set_shown("b_morning_glory", false);
      set_shown("b_laundry", false);
      set_shown("b_none_laundr", true);
      break;
    default:
      break;
  }
}

void B::OnShowScreen() {
  show_area('B', false, false, true, [&] {
    if (stage_no() == 4) {
      engine::Component* st = stage_script();
      if (member_int(st, "papaEvent") == 3) {
        set_shown("b_wood_01", false);
        set_shown("b_papa_01", false);
        set_shown("b_wood_02", true);
        set_shown("b_papa_02", true);
        set_member(st, "papaEvent", 4);
      }
    }
  });
}

// ---------------------------------------------------------------- C 階段
int C::NextSection(const std::string& Key) { return Key == "next" ? 3 : 0; }

void C::objInit() {
  ABCDEFG::objInit();
  const int st = stage_no();
  if (st == 3) {
    set_shown("c_gatekeeper", true);
    set_shown("next", false);
  } else if (st == 6 || st == 7) {
    set_shown("c_girl", true);
  }
}

void C::OnShowScreen() {
  show_area('C', true, true, false, [&] {
    if (stage_no() == 5) {
      engine::Component* st = stage_script();
      if (member_is_set(st, "checkBoys")) set_shown("c_boys", true);
      if (member_is_set(st, "treeIce") && st) engine::call(st, "EnableBeetle");
    }
  });
}

// ---------------------------------------------------------------- D 空地
int D::NextSection(const std::string& Key) { return Key == "next" ? 4 : 0; }

void D::objInit() {
  ABCDEFG::objInit();
  const int st = stage_no();
  if (st == 3 || st == 4) {
    for (auto* n : {"d_tree", "d_fence", "d_woodfence", "d_riverside", "d_bridge/bridge", "d_hole"}) set_shown(n, false);
    set_shown(st == 3 ? "d_bottle" : "d_bridge", true);
    set_raycast("d_bridge", true);
  } else if (st == 6) {
    set_shown("item_card", true);
    set_shown("next", true);
  } else if (st == 7) {
    set_shown("next", true);
  } else if (st == 8) {
    set_shown("d_base", true);
    set_shown("d_base/item_rope", false);
    set_shown("next", true);
  }
}

void D::OnShowScreen() {
  show_area('D', false, true, false, [&] {
    const int n = stage_no();
    if (n == 7 && member_is_set(stage_script(), "useGlass")) set_shown("d_base", true);
    if (n == 3 && !checkBridge) {
      checkBridge = true;
      if (queryManager) queryManager->UpdObjectData("st03_move_bridge", "CHECK");
      if (gameController) gameController->SerifShow("st03_move_bridge");
    }
  });
}

void D::bind(engine::Binder<D>& b) { b.property<&D::checkBridge>("checkBridge"); }

// ---------------------------------------------------------------- E 商店
void E::objInit() {
  ABCDEFG::objInit();
  switch (stage_no()) {
    case 4: set_shown("e_icecase", true); break;
    case 5: set_shown("e_boys", true); break;
    case 6:
      set_shown("e_boy", true);
      set_shown("e_mama", true);
      break;
    case 7: set_shown("e_boy", true); break;
    case 8:
      set_shown("e_boy", true);
      set_shown("e_case", false);
      set_shown("item_case", true);
      set_raycast("item_case", false);
      break;
    default: break;
  }
}

void E::OnShowScreen() {
  show_area('E', true, false, false, [&] {
    if (stage_no() == 5 && !checkBoys) {
      checkBoys = true;
      engine::Component* st = stage_script();
      set_member(st, "boys", obj().find_child("e_boys"));
      set_member(st, "checkBoys", true);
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
  const int st = stage_no();
  if (st == 6) {
    set_shown("f_scoop", true);
    set_shown("f_loophole", true);
  } else if (st == 7) {
    set_shown("next", true);
  } else if (st == 8) {
    if (engine::Object* rope = obj().find_path("f_rope/rope"))
      if (auto* img = rope->get_component<engine::Image>()) {
        img->color = engine::Color::white();
        img->raycast_target = false;
      }
    set_raycast("f_rope", false);
    set_shown("next", true);
    set_shown("next2", true);
  }
}

void F::OnShowScreen() {
  show_area('F', false, false, true, [&] {
    engine::Component* st = stage_script();
    if (stage_no() == 8 && member_is_set(st, "ballLeave") && !member_is_set(st, "ballGet")) set_shown("item_ball", true);
  });
}

// ---------------------------------------------------------------- G 神社
void G::objInit() {
  ABCDEFG::objInit();
  if (stage_no() == 7) {
    set_shown("g_offering/cloth", true);
    set_shown("g_offering/flower", false);
    set_shown("g_offering/riceball", false);
    set_shown("g_roof/web", true);
    set_shown("g_dirt", true);
  }
}

void G::OnShowScreen() { show_area('G', false, false, true, [&] {}); }

// ---------------------------------------------------------------- H トンネル
void H::OnShowScreen() { show_area('H', false, false, true, [&] {}); }

}  // namespace game
