/*
 * Maps ids to scene instances and fills the marked fields of a component from that map. Lookups
 * test that the instance is still alive, so a stale entry reads as unbound though it stays in the
 * map until it is replaced, unbound or cleared.
 */
#include "engine/core/injector.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace engine {

Injector& Injector::instance() {
  static Injector i;
  return i;
}

// Keeps the owning object too, so the id also answers object(). Binding an id again replaces the
// earlier instance.
void Injector::bind(std::string id, Component* c) { bindings_[std::move(id)] = {c, c ? c->object() : nullptr}; }
void Injector::bind(std::string id, Object* o) { bindings_[std::move(id)] = {nullptr, o}; }
void Injector::unbind(std::string_view id) {
  if (auto it = bindings_.find(id); it != bindings_.end()) bindings_.erase(it);
}
void Injector::clear() { bindings_.clear(); }

Component* Injector::component(std::string_view id) const {
  auto it = bindings_.find(id);
  if (it == bindings_.end() || !alive(it->second.comp)) return nullptr;
  return it->second.comp;
}
Object* Injector::object(std::string_view id) const {
  auto it = bindings_.find(id);
  if (it == bindings_.end() || !alive(it->second.obj)) return nullptr;
  return it->second.obj;
}
bool Injector::has(std::string_view id) const { return component(id) || object(id); }

// Walks from the component's own type up to its bases; a component binding wins over an object. A
// missing id is logged and skipped. A null component does nothing.
void Injector::inject(Component* c) const {
  for (const TypeInfo* t = c ? c->type() : nullptr; t; t = t->base) {
    for (auto& inj : t->injects) {
      Component* bc = component(inj.id);
      Object* bo = bc ? nullptr : object(inj.id);
      if (!bc && !bo) {
        log::warn("script", "{}.{}: nothing is bound under \"{}\"", c->type_name(), inj.name, inj.id);
        continue;
      }
      if (!inj.set(c, bc, bo))
        log::error("script", "{}.{}: the instance bound under \"{}\" has the wrong type", c->type_name(), inj.name, inj.id);
    }
  }
  // Hooks run after all fields are handled, base type first, so a derived hook can build on its
  // base's.
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = c ? c->type() : nullptr; t; t = t->base) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& hook : (*it)->after_inject) hook(c);
}

}  // namespace engine
