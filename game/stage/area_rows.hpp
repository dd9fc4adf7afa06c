#pragma once
// What each area switches on or off for a stage when the stage is set up: one row per object,
// applied in order by the area script (ABCDEFG::objInit) after every object has had its state
// word. Stage content, so a new stage adds rows here rather than code to an area script.
#include <span>
#include <string_view>

namespace game {

struct AreaStageRow {
  enum class What { shown, raycast };  // active flag, or whether its picture takes taps
  char area;              // 'A' … 'H'
  int stage;              // the stage being played
  std::string_view path;  // under the area's screen object ("a/b" for deeper ones)
  bool on;
  What what = What::shown;
};

// Every row, in the order they are applied.
std::span<const AreaStageRow> area_stage_rows();

}  // namespace game
