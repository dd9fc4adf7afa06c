/*
 * Fills the shared registry with the puzzle scripts, pairing each class with a string name and,
 * for all but the family roots InputBox and human_common, with the base it extends. Within each
 * family the base is added before the classes that name it, and new entries should keep that
 * order. item_common is named as a base throughout but not added here, which is why
 * register_objects_types has to run first. The sections follow the families: locks, triggers and
 * talking objects, item-use places, then people and close-ups.
 */
#include "game/objects/register_puzzles.hpp"

#include "game/objects/device_windows.hpp"
#include "game/objects/humans.hpp"
#include "game/objects/input_box.hpp"
#include "game/objects/item_closeups.hpp"
#include "game/objects/item_use.hpp"
#include "game/objects/lock_triggers.hpp"
#include "game/objects/lock_windows.hpp"
#include "game/objects/lunch_windows.hpp"
#include "game/objects/talking_objects.hpp"

namespace game {

void register_puzzle_types() {
  // The reference matters: registrations must land in the one shared instance, the same one
  // register_objects_types fills, and not in a copy.
  auto& r = engine::Registry::instance();

  // Locks.
  r.add<InputBox>("InputBox");
  // The string repeats the class name by hand. The compiler does not compare the two, so a
  // misspelling builds and the script is then registered under the wrong name.
  r.add<InputBoxHurin, InputBox>("InputBoxHurin");
  r.add<InputBoxTv, InputBox>("InputBoxTv");
  r.add<InputBoxMonooki, InputBox>("InputBoxMonooki");
  r.add<InputBoxMonooki2, InputBox>("InputBoxMonooki2");
  r.add<InputBoxContainer, InputBox>("InputBoxContainer");
  r.add<InputBoxKeisandoriru, InputBox>("InputBoxKeisandoriru");
  r.add<InputBoxSpeaker, InputBox>("InputBoxSpeaker");
  r.add<InputBoxWoodbox, InputBox>("InputBoxWoodbox");
  r.add<InputBoxFish, InputBox>("InputBoxFish");
  r.add<InputBoxHanginglantern, InputBox>("InputBoxHanginglantern");
  r.add<InputBoxKeycase, InputBox>("InputBoxKeycase");
  r.add<InputBoxReheater, InputBox>("InputBoxReheater");
  r.add<InputBoxSmallBox, InputBox>("InputBoxSmallBox");
  // Root of the second lock family, the w_ windows. It hangs on item_common, not on InputBox, and
  // has to precede the windows below.
  r.add<w_input_box_common, item_common>("w_input_box_common");
  r.add<w_a_hasamicase_inputbox, w_input_box_common>("w_a_hasamicase_inputbox");
  r.add<w_a_hurinbox_inputbox, w_input_box_common>("w_a_hurinbox_inputbox");
  r.add<w_a_tunacan_inputbox, w_input_box_common>("w_a_tunacan_inputbox");
  r.add<w_a_tv_inputbox, w_input_box_common>("w_a_tv_inputbox");
  r.add<w_b_monooki_inputbox, w_input_box_common>("w_b_monooki_inputbox");
  // Registered beside w_b_monooki_inputbox, not beneath it: both extend the common window
  // directly, just as InputBoxMonooki and InputBoxMonooki2 both extend InputBox.
  r.add<w_b_monooki2_inputbox, w_input_box_common>("w_b_monooki2_inputbox");
  r.add<w_b_toolbox_inputbox, w_input_box_common>("w_b_toolbox_inputbox");
  r.add<w_c_koya_inputbox, w_input_box_common>("w_c_koya_inputbox");
  // get_item_mushikago pushes "c_mushikago_inputbox" with the prefix "w_", and the two joined
  // spell this name, so renaming one means renaming the other.
  r.add<w_c_mushikago_inputbox, w_input_box_common>("w_c_mushikago_inputbox");
  r.add<w_d_batcase_inputbox, w_input_box_common>("w_d_batcase_inputbox");
  r.add<w_d_benchbox_inputbox, w_input_box_common>("w_d_benchbox_inputbox");
  // Without its w_ prefix this name is the state key that get_item_take reads before it lets the
  // item go.
  r.add<w_d_keisandoriru_inputbox, w_input_box_common>("w_d_keisandoriru_inputbox");
  r.add<w_d_kinchaku_inputbox, w_input_box_common>("w_d_kinchaku_inputbox");
  r.add<w_d_koribox_inputbox, w_input_box_common>("w_d_koribox_inputbox");
  r.add<w_e_lostitembox_inputbox, w_input_box_common>("w_e_lostitembox_inputbox");
  r.add<w_e_repairbox_inputbox, w_input_box_common>("w_e_repairbox_inputbox");
  r.add<w_e_speaker_inputbox, w_input_box_common>("w_e_speaker_inputbox");
  r.add<w_e_switchboard_inputbox, w_input_box_common>("w_e_switchboard_inputbox");
  r.add<w_g_container_inputbox, w_input_box_common>("w_g_container_inputbox");
  r.add<w_g_woodbox_inputbox, w_input_box_common>("w_g_woodbox_inputbox");
  r.add<w_a_kibako_inputbox, w_input_box_common>("w_a_kibako_inputbox");

  // Lock triggers and screen objects that talk.
  r.add<a_hasamicase_inputbox, item_common>("a_hasamicase_inputbox");
  // A trigger carries the name of its window without the w_, so a_hurinbox_inputbox goes with
  // w_a_hurinbox_inputbox. Triggers extend item_common and do not belong to the window family.
  r.add<a_hurinbox_inputbox, item_common>("a_hurinbox_inputbox");
  r.add<a_tunacan_inputbox, item_common>("a_tunacan_inputbox");
  r.add<b_monooki_inputbox, item_common>("b_monooki_inputbox");
  r.add<b_monooki2_inputbox, item_common>("b_monooki2_inputbox");
  r.add<b_toolbox_inputbox, item_common>("b_toolbox_inputbox");
  r.add<d_benchbox_inputbox, item_common>("d_benchbox_inputbox");
  r.add<d_kinchaku_inputbox, item_common>("d_kinchaku_inputbox");
  r.add<d_koribox_inputbox, item_common>("d_koribox_inputbox");
  r.add<e_lostitembox_inputbox, item_common>("e_lostitembox_inputbox");
  r.add<e_repairbox_inputbox, item_common>("e_repairbox_inputbox");
  r.add<e_switchboard_inputbox, item_common>("e_switchboard_inputbox");
  r.add<g_container_inputbox, item_common>("g_container_inputbox");
  r.add<g_woodbox_inputbox, item_common>("g_woodbox_inputbox");
  r.add<a_kibako_inputbox, item_common>("a_kibako_inputbox");
  r.add<d_batcase_inputbox, item_common>("d_batcase_inputbox");
  // An exception to the naming of the triggers above: no _inputbox suffix, although the window is
  // w_c_koya_inputbox.
  r.add<c_koya, item_common>("c_koya");
  // The C++ base of the calendar and of the objects down to h_wall is talking_object, but the
  // registry is given item_common, because that layer is never registered itself.
  r.add<a_calendar, item_common>("a_calendar");
  r.add<a_limit, item_common>("a_limit");
  r.add<st01_next, item_common>("st01_next");
  // From here to h_wall the classes come from the MZ_PLAIN list in talking_objects.hpp. A new
  // plain object needs an entry in both places: the macro only defines the class, and this call
  // makes it known by name.
  r.add<a_box, item_common>("a_box");
  r.add<a_diary, item_common>("a_diary");
  r.add<a_package, item_common>("a_package");
  r.add<a_table, item_common>("a_table");
  r.add<b_laundry, item_common>("b_laundry");
  r.add<b_pig, item_common>("b_pig");
  r.add<c_mirror, item_common>("c_mirror");
  r.add<d_bottle, item_common>("d_bottle");
  r.add<d_bridge, item_common>("d_bridge");
  r.add<d_fence, item_common>("d_fence");
  r.add<d_hole, item_common>("d_hole");
  r.add<d_riverside, item_common>("d_riverside");
  r.add<d_tree, item_common>("d_tree");
  r.add<d_woodfence, item_common>("d_woodfence");
  r.add<e_boys, item_common>("e_boys");
  r.add<e_ice, item_common>("e_ice");
  r.add<g_offering, item_common>("g_offering");
  r.add<g_roof, item_common>("g_roof");
  r.add<g_torii, item_common>("g_torii");
  r.add<h_gate, item_common>("h_gate");
  r.add<h_lock, item_common>("h_lock");
  r.add<h_tree, item_common>("h_tree");
  r.add<h_wall, item_common>("h_wall");
  // Extends item_common directly in C++ too, since it has a real InitTask where talking_object has
  // an empty one.
  r.add<a_kamihikoki, item_common>("a_kamihikoki");

  // Item-use places.
  r.add<w_item_use_common, item_common>("w_item_use_common");
  r.add<a_cable, w_item_use_common>("a_cable");
  r.add<ai_kenken, w_item_use_common>("ai_kenken");
  r.add<enable_cable, w_item_use_common>("enable_cable");
  // The item_ prefix does not tell the family: this group extends w_item_use_common, while
  // item_pod, item_coin and others further down extend item_common.
  r.add<item_chokokuto, w_item_use_common>("item_chokokuto");
  r.add<item_take, w_item_use_common>("item_take");
  r.add<item_enpitsu, w_item_use_common>("item_enpitsu");
  r.add<item_keisandoriru, w_item_use_common>("item_keisandoriru");
  r.add<item_net, w_item_use_common>("item_net");
  r.add<item_suika, w_item_use_common>("item_suika");
  r.add<item_hairpin, w_item_use_common>("item_hairpin");
  // A middle layer: it extends w_item_use_common and is itself the base of the three entries after
  // it, so it must stay ahead of them.
  r.add<item_yuri_common, w_item_use_common>("item_yuri_common");
  r.add<item_yuri, item_yuri_common>("item_yuri");
  r.add<item_yuri2, item_yuri_common>("item_yuri2");
  r.add<item_yuri3, item_yuri_common>("item_yuri3");
  r.add<st8_takeshi, w_item_use_common>("st8_takeshi");
  r.add<st9_ai, w_item_use_common>("st9_ai");
  r.add<use_korired, w_item_use_common>("use_korired");
  r.add<w_a_tana, w_item_use_common>("w_a_tana");
  r.add<w_b_hurinup, w_item_use_common>("w_b_hurinup");
  r.add<w_c_mizunomiba, w_item_use_common>("w_c_mizunomiba");
  // The same layering again, this time for yuri_p and yuri_y.
  r.add<yuri_common, w_item_use_common>("yuri_common");
  r.add<yuri_p, yuri_common>("yuri_p");
  r.add<yuri_y, yuri_common>("yuri_y");
  // Unlike yuri_p and yuri_y, this one extends w_item_use_common directly, so changes to
  // yuri_common do not reach it through the registered chain.
  r.add<yuri_w, w_item_use_common>("yuri_w");
  r.add<cool_spot, w_item_use_common>("cool_spot");
  r.add<swing, w_item_use_common>("swing");
  r.add<tomato, w_item_use_common>("tomato");

  // People, item close-ups and the windows of the living room.
  r.add<human_common>("human_common");
  // The three townspeople share human_common, and each supplies its own line_for(stage).
  r.add<humanA, human_common>("humanA");
  r.add<humanB, human_common>("humanB");
  r.add<humanC, human_common>("humanC");
  // From here on the entries extend item_common and take nothing from the item-use family above.
  r.add<item_pod, item_common>("item_pod");
  r.add<item_chopsticks, item_common>("item_chopsticks");
  r.add<item_coin, item_common>("item_coin");
  r.add<item_cable, item_common>("item_cable");
  r.add<item_bighasami, item_common>("item_bighasami");
  r.add<item_mushikago, item_common>("item_mushikago");
  r.add<w_a_senpuki, item_common>("w_a_senpuki");
  // Registered separately from w_a_fan; the two names differ only by the prefix, and neither is
  // the base of the other.
  r.add<a_fan, item_common>("a_fan");
  r.add<w_a_fan, item_common>("w_a_fan");
  r.add<w_a_hasamicase, item_common>("w_a_hasamicase");
  r.add<w_a_table, item_common>("w_a_table");
  r.add<w_a_lunch, item_common>("w_a_lunch");
}

}  // namespace game
