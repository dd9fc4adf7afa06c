/*
 * Supplies the switches that set a stage's opening picture: which objects of an area are shown or
 * hidden, and whose pictures take taps. The table is a compile-time constant, handed out through
 * the accessor at the end as a read-only span. An area script applies the rows of its own letter
 * and of the stage being played. Changes during play are made in the OnShowScreen methods of the
 * area scripts instead: stage 4 opens with b_wood_01 and b_papa_01 on, and B::OnShowScreen swaps
 * them for b_wood_02 and b_papa_02 when papaEvent is 3.
 */
#include "game/stage/area_rows.hpp"

namespace game {

namespace {
// A row sets one switch of one object; a switch without a row keeps what it had before the rows
// were applied. Hiding a child leaves its parent up: in stage 8 a_riceball goes on and
// a_riceball/dish/riceball off, so the rest of a_riceball stays in view. The two kinds of What are
// independent: item_case in stage 8 is shown by one row and stops taking taps by the next. Rows
// need not be grouped by area, as the stage 2 rows at the end show, but if two rows named the same
// area, stage, path and kind, the later would win.
constexpr AreaStageRow kRows[] = {
    // A 居間
    {.area = 'A', .stage = 1, .path = "a_tray", .on = true},
    {.area = 'A', .stage = 1, .path = "item_pod", .on = true},
    {.area = 'A', .stage = 1, .path = "item_chopsticks", .on = true},
    {.area = 'A', .stage = 1, .path = "a_table", .on = true},
    {.area = 'A', .stage = 1, .path = "a_limit", .on = true},
    {.area = 'A', .stage = 1, .path = "next", .on = false},
    // Stage 3: the tomato of the day before on the low table
    {.area = 'A', .stage = 3, .path = "a_tabletomato", .on = true},
    {.area = 'A', .stage = 4, .path = "a_toolbox", .on = true},
    {.area = 'A', .stage = 5, .path = "a_riceball", .on = true},
    {.area = 'A', .stage = 5, .path = "a_diary", .on = true},
    {.area = 'A', .stage = 6, .path = "a_riceball", .on = true},
    {.area = 'A', .stage = 6, .path = "a_diary", .on = true},
    {.area = 'A', .stage = 7, .path = "a_riceball", .on = true},
    {.area = 'A', .stage = 7, .path = "a_diary", .on = true},
    {.area = 'A', .stage = 8, .path = "a_riceball", .on = true},
    {.area = 'A', .stage = 8, .path = "a_riceball/dish/riceball", .on = false},
    {.area = 'A', .stage = 8, .path = "a_diary", .on = true},
    // B 庭先
    // Stage 1: the garden of the first day: father weeding, the caretaker passing by the hedge;
    // the children stay near the house (no way on to the steps).
    {.area = 'B', .stage = 1, .path = "next", .on = false},
    {.area = 'B', .stage = 1, .path = "b_calendar", .on = false},
    {.area = 'B', .stage = 1, .path = "b_kibako_inputbox", .on = false},
    {.area = 'B', .stage = 1, .path = "b_weeding_papa", .on = true},
    {.area = 'B', .stage = 1, .path = "b_caretaker", .on = true},
    {.area = 'B', .stage = 1, .path = "b_laundry", .on = false},
    {.area = 'B', .stage = 2, .path = "b_laundry_key", .on = true},
    {.area = 'B', .stage = 2, .path = "b_mama", .on = true},
    {.area = 'B', .stage = 2, .path = "next", .on = false},
    // Stage 3: father's toolbox on the veranda, the ants by the stepping stones
    {.area = 'B', .stage = 3, .path = "b_toolbox", .on = true},
    {.area = 'B', .stage = 3, .path = "b_ariup", .on = true},
    {.area = 'B', .stage = 3, .path = "b_calendar", .on = false},
    {.area = 'B', .stage = 3, .path = "b_kibako_inputbox", .on = false},
    {.area = 'B', .stage = 4, .path = "b_morning_glory", .on = false},
    {.area = 'B', .stage = 4, .path = "b_wood_01", .on = true},
    {.area = 'B', .stage = 4, .path = "b_papa_01", .on = true},
    // Stage 4: the garden is father's workshop; the wooden box and the calendar of other days
    // stay out of the way (a box there would pass for the parcel).
    {.area = 'B', .stage = 4, .path = "b_calendar", .on = false},
    {.area = 'B', .stage = 4, .path = "b_kibako_inputbox", .on = false},
    {.area = 'B', .stage = 5, .path = "b_morning_glory", .on = false},
    {.area = 'B', .stage = 6, .path = "b_morning_glory", .on = false},
    {.area = 'B', .stage = 6, .path = "b_laundry", .on = false},
    {.area = 'B', .stage = 6, .path = "b_none_laundr", .on = true},
    {.area = 'B', .stage = 6, .path = "b_mosquitocoil", .on = true},
    {.area = 'B', .stage = 7, .path = "b_morning_glory", .on = false},
    {.area = 'B', .stage = 7, .path = "b_laundry", .on = false},
    {.area = 'B', .stage = 7, .path = "b_none_laundr", .on = true},
    {.area = 'B', .stage = 8, .path = "b_morning_glory", .on = false},
    {.area = 'B', .stage = 8, .path = "b_laundry", .on = false},
    {.area = 'B', .stage = 8, .path = "b_none_laundr", .on = true},
    // C 階段
    {.area = 'C', .stage = 3, .path = "c_gatekeeper", .on = true},
    {.area = 'C', .stage = 3, .path = "next", .on = false},
    {.area = 'C', .stage = 6, .path = "c_girl", .on = true},
    {.area = 'C', .stage = 7, .path = "c_girl", .on = true},
    // D 空地
    {.area = 'D', .stage = 3, .path = "d_tree", .on = false},
    {.area = 'D', .stage = 3, .path = "d_fence", .on = false},
    {.area = 'D', .stage = 3, .path = "d_woodfence", .on = false},
    {.area = 'D', .stage = 3, .path = "d_riverside", .on = false},
    {.area = 'D', .stage = 3, .path = "d_bridge/bridge", .on = false},
    {.area = 'D', .stage = 3, .path = "d_hole", .on = false},
    {.area = 'D', .stage = 3, .path = "d_bottle", .on = true},
    // Stage 3: the drawstring bag on the pipes
    {.area = 'D', .stage = 3, .path = "d_kinchaku", .on = true},
    {.area = 'D', .stage = 3, .path = "d_bridge", .on = true, .what = AreaStageRow::What::raycast},
    {.area = 'D', .stage = 4, .path = "d_tree", .on = false},
    {.area = 'D', .stage = 4, .path = "d_fence", .on = false},
    {.area = 'D', .stage = 4, .path = "d_woodfence", .on = false},
    {.area = 'D', .stage = 4, .path = "d_riverside", .on = false},
    {.area = 'D', .stage = 4, .path = "d_bridge/bridge", .on = false},
    {.area = 'D', .stage = 4, .path = "d_hole", .on = false},
    {.area = 'D', .stage = 4, .path = "d_bridge", .on = true},
    {.area = 'D', .stage = 4, .path = "d_bridge", .on = true, .what = AreaStageRow::What::raycast},
    {.area = 'D', .stage = 6, .path = "item_card", .on = true},
    {.area = 'D', .stage = 6, .path = "next", .on = true},
    {.area = 'D', .stage = 7, .path = "next", .on = true},
    {.area = 'D', .stage = 8, .path = "d_base", .on = true},
    {.area = 'D', .stage = 8, .path = "d_base/item_rope", .on = false},
    {.area = 'D', .stage = 8, .path = "next", .on = true},
    // E 商店
    {.area = 'E', .stage = 4, .path = "e_icecase", .on = true},
    {.area = 'E', .stage = 5, .path = "e_boys", .on = true},
    {.area = 'E', .stage = 6, .path = "e_boy", .on = true},
    {.area = 'E', .stage = 6, .path = "e_mama", .on = true},
    {.area = 'E', .stage = 7, .path = "e_boy", .on = true},
    {.area = 'E', .stage = 8, .path = "e_boy", .on = true},
    {.area = 'E', .stage = 8, .path = "e_case", .on = false},
    {.area = 'E', .stage = 8, .path = "item_case", .on = true},
    {.area = 'E', .stage = 8, .path = "item_case", .on = false, .what = AreaStageRow::What::raycast},
    // F 抜け道
    {.area = 'F', .stage = 6, .path = "f_scoop", .on = true},
    {.area = 'F', .stage = 6, .path = "f_loophole", .on = true},
    {.area = 'F', .stage = 7, .path = "next", .on = true},
    {.area = 'F', .stage = 8, .path = "f_rope", .on = false, .what = AreaStageRow::What::raycast},
    {.area = 'F', .stage = 8, .path = "next", .on = true},
    {.area = 'F', .stage = 8, .path = "next2", .on = true},
    // G 神社
    {.area = 'G', .stage = 7, .path = "g_offering/cloth", .on = true},
    {.area = 'G', .stage = 7, .path = "g_offering/flower", .on = false},
    {.area = 'G', .stage = 7, .path = "g_offering/riceball", .on = false},
    {.area = 'G', .stage = 7, .path = "g_roof/web", .on = true},
    {.area = 'G', .stage = 7, .path = "g_dirt", .on = true},
    // Stage 2: Sota's treasure box and the scissors case in the living room, the ripe tomato in
    // the garden.
    {.area = 'A', .stage = 2, .path = "a_box", .on = true},
    {.area = 'A', .stage = 2, .path = "a_hasamicase", .on = true},
    {.area = 'B', .stage = 2, .path = "b_tomato", .on = true},
};
}  // namespace

// The span takes its length from the array, so adding a row needs no count changed. The table has
// static storage and its paths are string literals, so the span and the string_views in it stay
// valid for the whole run and can be kept without copying. All areas and stages come together, so
// the caller has to compare both fields: area D in stage 7 is left with one row, which turns next
// on, while area H, or a stage above 8, is left with none, which means nothing to switch and is no
// error.
std::span<const AreaStageRow> area_stage_rows() { return kRows; }

}  // namespace game
