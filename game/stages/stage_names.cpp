/*
 * Reaches stage-script members by name, and only on the script of the stage the name belongs to.
 * kNames gathers the constants for check_stage_names, which compares them with the registered
 * types. The helpers that read, write and call go through on_its_stage first, so a name of another
 * stage yields 0 or false, or has no effect.
 */
#include "game/stages/stage_names.hpp"

#include "engine/core/log.hpp"
#include "game/util/by_name.hpp"

namespace game {

namespace {
using namespace stage_names;
// A constant declared in the header but left out of this array still works at run time, yet
// escapes check_stage_names.
constexpr StageName kNames[] = {
    st1::LunchEvent01,
    st4::papaEvent,
    st5::checkBoys, st5::treeIce, st5::boys, st5::EnableBeetle,
    st7::useGlass,
    st8::ballLeave, st8::ballGet,
    st12::EnableChochin,
    // Stage 3: the boys and the girl of later stages
    st5::insectNum, st5::battleWin, st6::useRedGlass,
    // Stage 4: the aunt of later stages
    st7::cleanCount, st7::getBroom, st7::getRamune, st8::getBox,
};

std::string script_of(const StageName& n) { return "Stage" + std::to_string(n.stage); }

// The name is used on the script of its own stage only.
bool on_its_stage(engine::Component* st, const StageName& n) {
  return engine::alive(st) && st->type() && st->type()->is_a(script_of(n));
}
}  // namespace

std::span<const StageName> all_stage_names() { return kNames; }

std::vector<std::string> check_stage_names(std::span<const StageName> names) {
  std::vector<std::string> problems;
  for (const StageName& n : names) {
    const engine::TypeInfo* t = engine::Registry::instance().find(script_of(n));
    if (!t) continue;
    if (n.kind == StageName::Kind::flag) {
      const engine::FieldInfo* f = t->find_field(n.name);
      // A flag must be readable and writable by name, so a binding that offers just one of the two
      // is reported as well.
      if (!f || !f->assign || !t->find_property(n.name))
        problems.push_back(script_of(n) + " has no flag \"" + std::string(n.name) + "\" (bind it with member<>)");
    } else if (!t->find_method(n.name, 0)) {
      problems.push_back(script_of(n) + " has no event \"" + std::string(n.name) + "\" (a method without arguments)");
    }
  }
  return problems;
}

int stage_flag_int(engine::Component* st, const StageName& flag) {
  // Asking a Stage4 script for treeIce, a flag of stage 5, gives 0 without looking the member up.
  return on_its_stage(st, flag) ? member_int(st, flag.name) : 0;
}

bool stage_flag_set(engine::Component* st, const StageName& flag) {
  return on_its_stage(st, flag) && member_is_set(st, flag.name);
}

void set_stage_flag(engine::Component* st, const StageName& flag, const engine::Value& value) {
  if (on_its_stage(st, flag)) set_member(st, flag.name, value);
}

void stage_event(engine::Component* st, const StageName& event) {
  if (on_its_stage(st, event)) engine::call(st, event.name);
}

}  // namespace game
