#pragma once
// The names of stage-script members that other scripts reach by name, one table per stage.
//
// Where a stage script's class is written, its flags are reached typed
// (services->stage_as<Stage1>()->openPod). The names below are the ones the game's protocol
// insists on (events named by the conversation sheet) and the flags and events of stage
// scripts not yet written, which area and object scripts already read and write. Code names a
// flag only through these constants, and the content checker verifies every name against the
// bindings of its stage's script as soon as that script is registered: a misspelt name fails
// the build's checks instead of reading 0 and dropping writes.
#include "engine/core/registry.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct StageName {
  enum class Kind {
    flag,   // a member, read and written by name (bound with member<>)
    event,  // a method without arguments, called by name
  };
  int stage;
  std::string_view name;
  Kind kind;
};

namespace stage_names {
// Stage 1: the events its conversation sheet names.
namespace st1 {
inline constexpr StageName LunchEvent01{1, "LunchEvent01", StageName::Kind::event};
}
// Stage 4.
namespace st4 {
inline constexpr StageName papaEvent{4, "papaEvent", StageName::Kind::flag};
}
// Stage 5.
namespace st5 {
inline constexpr StageName checkBoys{5, "checkBoys", StageName::Kind::flag};
inline constexpr StageName treeIce{5, "treeIce", StageName::Kind::flag};
inline constexpr StageName boys{5, "boys", StageName::Kind::flag};
inline constexpr StageName EnableBeetle{5, "EnableBeetle", StageName::Kind::event};
// Stage 3: the boys' insect battle of stage 5
inline constexpr StageName insectNum{5, "insectNum", StageName::Kind::flag};
inline constexpr StageName battleWin{5, "battleWin", StageName::Kind::flag};
}  // namespace st5
// Stage 3: the girl's red glass of stage 6
namespace st6 {
inline constexpr StageName useRedGlass{6, "useRedGlass", StageName::Kind::flag};
}
// Stage 7.
namespace st7 {
inline constexpr StageName useGlass{7, "useGlass", StageName::Kind::flag};
}
// Stage 8.
namespace st8 {
inline constexpr StageName ballLeave{8, "ballLeave", StageName::Kind::flag};
inline constexpr StageName ballGet{8, "ballGet", StageName::Kind::flag};
}  // namespace st8
// Stage 12.
namespace st12 {
inline constexpr StageName EnableChochin{12, "EnableChochin", StageName::Kind::event};
}
// Stage 4: the later stages' flags the shop aunt (e_aunt) reads and writes.
namespace st7 {
inline constexpr StageName cleanCount{7, "cleanCount", StageName::Kind::flag};
inline constexpr StageName getBroom{7, "getBroom", StageName::Kind::flag};
inline constexpr StageName getRamune{7, "getRamune", StageName::Kind::flag};
}  // namespace st7
namespace st8 {
inline constexpr StageName getBox{8, "getBox", StageName::Kind::flag};
}
}  // namespace stage_names

// Every name of the tables above.
std::span<const StageName> all_stage_names();

// The problems of `names` against the registry: one line per name whose stage script
// ("Stage" + stage) is registered but has no such member (readable and writable by name) or
// method. Names of stages whose script is not registered yet are not checked.
std::vector<std::string> check_stage_names(std::span<const StageName> names);

// Reading and writing a stage flag, and calling a stage event, on the stage script being played;
// a wrong stage (or none) reads as unset and does nothing. Main thread only.
int stage_flag_int(engine::Component* stage_script, const StageName& flag);
bool stage_flag_set(engine::Component* stage_script, const StageName& flag);
void set_stage_flag(engine::Component* stage_script, const StageName& flag, const engine::Value& value);
void stage_event(engine::Component* stage_script, const StageName& event);

}  // namespace game
