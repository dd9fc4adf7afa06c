/*
 * Finds scripts in the loaded scenes by the text of their type name, creates app-wide ones on
 * demand, and calls methods or moves values by name. A service call goes through
 * singleton_by_name, which tries find_script first and creates an instance only for a registered
 * type. Member access checks that the script is alive, then works through its bound properties and
 * fields.
 */
#include "game/util/by_name.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

namespace game {

namespace {
// Depth first, the object before its children, so a match on a parent wins over one further down.
// A destroyed object hides its whole subtree from the search.
engine::Component* search(engine::Object* o, std::string_view type_name) {
  if (!o || o->destroyed()) return nullptr;
  if (auto* c = o->get_component_by_name(type_name)) return c;
  for (auto& ch : o->children())
    if (auto* c = search(ch.get(), type_name)) return c;
  return nullptr;
}
}  // namespace

engine::Component* find_script(std::string_view type_name) {
  for (auto* r : engine::SceneManager::instance().draw_roots())
    if (auto* c = search(r, type_name)) return c;
  return nullptr;
}

engine::Component* singleton_by_name(std::string_view type_name) {
  if (auto* c = find_script(type_name)) return c;
  // Checked before the object is created, so an unknown name leaves no empty "__" root behind.
  if (!engine::Registry::instance().find(type_name)) return nullptr;
  engine::Object* o = engine::SceneManager::instance().create_root("__" + std::string(type_name));
  o->dont_destroy_on_load();
  return engine::Registry::instance().add_to(o, type_name);
}

engine::CallResult call_service(std::string_view type_name, std::string_view method, const engine::Args& args) {
  engine::Component* c = singleton_by_name(type_name);
  if (!c) return {};
  return engine::call(c, method, args);
}

std::optional<engine::Value> get_member(engine::Component* c, std::string_view name) {
  if (!engine::alive(c)) return std::nullopt;
  return engine::get_property(c, name);
}

bool set_member(engine::Component* c, std::string_view name, const engine::Value& v) {
  if (!engine::alive(c) || !c->type()) return false;
  const engine::FieldInfo* f = c->type()->find_field(name);
  if (!f || !f->assign) {
    engine::log::warn("script", "{} has no member {} that can be written by name", c->type_name(), name);
    return false;
  }
  // The bound setter returns an error text; an empty one means the value was stored.
  if (std::string err = f->assign(c, v); !err.empty()) {
    engine::log::warn("script", "{}.{} cannot be set to {}: {}", c->type_name(), name, engine::describe(v), err);
    return false;
  }
  return true;
}

// A value of some other type, such as a text, counts as not set even when it is filled.
bool member_is_set(engine::Component* c, std::string_view name) {
  auto v = get_member(c, name);
  if (!v) return false;
  if (auto* b = std::get_if<bool>(&*v)) return *b;
  if (auto* i = std::get_if<int>(&*v)) return *i != 0;
  if (auto* f = std::get_if<float>(&*v)) return *f != 0;
  if (auto* o = std::get_if<engine::Object*>(&*v)) return engine::alive(*o);
  if (auto* p = std::get_if<engine::Component*>(&*v)) return engine::alive(*p);
  return false;
}

// Floats are cut toward zero: 2.9 gives 2 and -2.9 gives -2. A member of another type gives def.
int member_int(engine::Component* c, std::string_view name, int def) {
  auto v = get_member(c, name);
  if (!v) return def;
  if (auto* i = std::get_if<int>(&*v)) return *i;
  if (auto* f = std::get_if<float>(&*v)) return int(*f);
  if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
  return def;
}

}  // namespace game
