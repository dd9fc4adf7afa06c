/*
 * Keeps a table of component types by name and by C++ type, and uses it to create components, call
 * their methods, read their properties and fill their fields from JSON. Lookups in a TypeInfo
 * start at the type itself and climb the base pointers, so the nearest definition wins. A by-name
 * call goes from the checks on the component through find_method to do_call, which turns
 * exceptions into a CallResult. JSON setters report errors as text, empty on success. References
 * to objects are queued in the load context and written to the field later.
 */
#include "engine/core/registry.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace engine {
using nlohmann::json;

// Builds the text used in conversion errors. Null pointers get their own wording and are never
// dereferenced; numbers go through std::to_string, so 1.5f reads "float 1.500000".
std::string describe(const Value& v) {
  struct V {
    std::string operator()(std::monostate) const { return "nothing"; }
    std::string operator()(int i) const { return "int " + std::to_string(i); }
    std::string operator()(float f) const { return "float " + std::to_string(f); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(Object* o) const { return o ? "object " + o->path() : "null object"; }
    std::string operator()(const std::vector<Object*>& l) const { return "list of " + std::to_string(l.size()) + " objects"; }
    std::string operator()(Component* c) const { return c ? "component " + c->type_name() : "null component"; }
  };
  return std::visit(V{}, v);
}

// ---------------------------------------------------------------- TypeInfo
const FieldInfo* TypeInfo::find_field(std::string_view n) const {
  // Starting at the most derived type lets its field shadow a base field of the same name. Within
  // one type the first registered match wins.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}
// The nearest type that has the name decides the result, whatever its arities. If a derived type
// binds a name with one argument and its base binds it with none, a lookup with arity 0 gives
// nullptr instead of the base method.
const MethodInfo* TypeInfo::find_method(std::string_view n, size_t arity) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->methods.find(n);
    if (it == t->methods.end()) continue;
    for (auto& m : it->second)
      if (m.arity == arity) return &m;
    return nullptr;  // the name exists with other arities: a most-derived overload set hides the base
  }
  return nullptr;
}
// Ignores arity, which lets call() tell a wrong argument count from a name that does not exist.
bool TypeInfo::has_method(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t->methods.count(std::string(n))) return true;
  return false;
}
const PropertyInfo* TypeInfo::find_property(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->properties.find(n);
    if (it != t->properties.end()) return &it->second;
  }
  return nullptr;
}
// The type counts as one of its own kind, and only registered bases are seen, not the C++
// inheritance itself. verify() compares the two.
bool TypeInfo::is_a(std::string_view type_name) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t->name == type_name) return true;
  return false;
}

// ---------------------------------------------------------------- Registry
Registry& Registry::instance() {
  // Built on first use, so registration code may run during static initialisation in any order.
  static Registry r;
  return r;
}

// Registering a name again reuses the same TypeInfo object, because derived types and live
// components hold raw pointers to it.
TypeInfo& Registry::add_info(std::string name, std::type_index type) {
  if (auto it = by_name_.find(name); it != by_name_.end()) {
    if (it->second->type != type) {
      log::error("script", "type name {} registered twice for different classes", name);
      clashes_.push_back("the name " + name + " is registered for two classes");
    }
    // Emptied because the caller binds the members again; without this, fields and overloads would
    // pile up as duplicates.
    it->second->fields.clear();
    it->second->injects.clear();
    it->second->after_inject.clear();
    it->second->methods.clear();
    it->second->properties.clear();
    return *it->second;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = type;
  // Taken before the unique_ptr is moved into by_name_, which owns the object. by_type_ only
  // borrows this pointer, and it stays valid because the TypeInfo itself does not move when the
  // maps grow.
  TypeInfo* raw = info.get();
  by_name_.emplace(std::move(name), std::move(info));
  by_type_[type] = raw;
  return *raw;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}
const TypeInfo* Registry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

// Returns nullptr for an unknown name and also for a type without a factory, such as an abstract
// class.
std::unique_ptr<Component> Registry::create(std::string_view name) const {
  const TypeInfo* t = find(name);
  if (!t || !t->create) return nullptr;
  auto c = t->create();
  // The by-name helpers find methods and properties through this pointer and treat a component
  // without it as having none.
  c->type_ = t;
  return c;
}

Component* Registry::add_to(Object* o, std::string_view name) const {
  if (!o) {
    log::error("script", "cannot add {} to a missing object", name);
    return nullptr;
  }
  auto c = create(name);
  if (!c) {
    log::error("script", "cannot add unknown component type {} to {}", name, o ? o->path() : "?");
    return nullptr;
  }
  // Read before the call below, since the order in which arguments are evaluated is unspecified
  // and c may already have been moved from.
  const TypeInfo* t = c->type();
  return o->attach(std::move(c), t->type);
}

// Builds one probe of each creatable type and asks the other types, by dynamic_cast, whether it is
// one of theirs. With A, B deriving from A and C deriving from B, a C that declares A as its base
// gives the chain "C -> A"; the probe is a B but the chain lacks it, so a problem is reported.
// Constructors run here without an owning object, so they must not need one.
std::vector<std::string> Registry::verify() const {
  std::vector<std::string> problems = clashes_;
  for (auto& [name, info] : by_name_) {
    if (!info->create) continue;  // abstract: checked through its concrete subclasses
    std::unique_ptr<Component> probe = info->create();
    for (auto& [other_name, other] : by_name_) {
      if (other.get() == info.get() || !other->is_instance) continue;
      // Passes over unrelated classes and those the registered chain already contains; what
      // remains is a C++ base the chain misses.
      if (!other->is_instance(probe.get()) || info->is_a(other_name)) continue;
      std::string chain;
      for (const TypeInfo* t = info.get(); t; t = t->base) chain += (chain.empty() ? "" : " -> ") + t->name;
      problems.push_back(name + " derives from " + other_name + " but its registered chain is " + chain +
                         ": declare the nearest registered base in its MZ_SCRIPT");
    }
  }
  return problems;
}

void Registry::verify_or_exit() const {
  const auto problems = verify();
  if (problems.empty()) return;
  for (auto& p : problems) log::error("script", "registry: {}", p);
  // _Exit runs no destructors or exit handlers and may leave stdio buffers unwritten, so the
  // streams are flushed first to keep the messages above.
  std::fflush(nullptr);
  std::_Exit(2);
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : by_name_) out.push_back(k);
  return out;
}

// ---------------------------------------------------------------- calls
namespace {
// Expects a live component with a type. ok becomes true only after the method has returned, so a
// failure leaves found=true, ok=false. std::invalid_argument must be caught before its base
// std::exception: it is logged and never rethrown, even when rethrow is set.
CallResult do_call(Component* c, const MethodInfo& m, std::string_view method, const Args& args, bool rethrow) {
  CallResult r;
  r.found = true;
  try {
    r.value = m.call(c, args);
    r.ok = true;
  } catch (const std::invalid_argument& e) {
    log::error("script", "{}.{}: bad arguments: {}", c->type_name(), method, e.what());
  } catch (const std::exception& e) {
    if (rethrow) throw;
    log::error("script", "{}.{} threw: {}", c->type_name(), method, e.what());
  } catch (...) {
    if (rethrow) throw;
    log::error("script", "{}.{} threw an unknown exception", c->type_name(), method);
  }
  return r;
}
}  // namespace

bool has_method(const Component* c, std::string_view method) {
  return c && alive(c) && c->type() && c->type()->has_method(method);
}
bool has_method(const Object* o, std::string_view method) {
  if (!o) return false;
  for (auto& c : o->components())
    if (has_method(c.get(), method)) return true;
  return false;
}

// A wrong argument count is logged but returns the same empty result as a missing method, so
// found=false covers both.
CallResult call(Component* c, std::string_view method, const Args& args) {
  if (!c || !alive(c) || !c->type()) return {};
  const MethodInfo* m = c->type()->find_method(method, args.size());
  if (!m) {
    if (c->type()->has_method(method))
      log::error("script", "{}.{}: no overload takes {} arguments", c->type_name(), method, args.size());
    return {};
  }
  return do_call(c, *m, method, args, false);
}

// The receiver is picked by name alone. If it has no overload for these arguments the result is
// empty, and later components are not tried.
CallResult call_first(Object* o, std::string_view method, const Args& args) {
  if (!o) return {};
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (has_method(c, method)) return call(c, method, args);
  }
  return {};
}

int call_all(Object* o, std::string_view method, const Args& args) {
  if (!o) return 0;
  int n = 0;
  // Components added by a call are not called in this pass.
  const size_t count = o->components().size();
  // Indexes are used because a called method may attach or remove components, which would
  // invalidate iterators. The second test stops the loop when the list has become shorter than
  // count.
  for (size_t i = 0; i < count && i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (!has_method(c, method)) continue;
    // Counts receivers that have the name, whether or not the call then succeeds.
    ++n;
    call(c, method, args);
  }
  return n;
}

// Goes on to the next component after a throw, after arguments that do not fit, and silently when
// no overload has the right arity. The first success ends the search; otherwise the last failure
// is returned, so the caller can tell "all failed" from "nobody had it".
CallResult send_stage_message(Object* o, std::string_view method, const Args& args) {
  if (!o) return {};
  CallResult last;
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (!has_method(c, method)) continue;
    const MethodInfo* m = c->type()->find_method(method, args.size());
    if (!m) continue;
    try {
      last = do_call(c, *m, method, args, true);
      if (last.ok) return last;
    } catch (const std::exception& e) {
      log::error("script", "{}.{} threw: {}; trying the next receiver", c->type_name(), method, e.what());
      // The assignment from do_call never happened when it threw, so the failure is recorded here:
      // found, but not ok.
      last = CallResult{true, false, {}};
    } catch (...) {
      log::error("script", "{}.{} threw; trying the next receiver", c->type_name(), method);
      last = CallResult{true, false, {}};
    }
  }
  return last;
}

std::optional<Value> get_property(Component* c, std::string_view name) {
  if (!c || !alive(c) || !c->type()) return std::nullopt;
  const PropertyInfo* p = c->type()->find_property(name);
  if (!p) return std::nullopt;
  try {
    return p->get(c);
  } catch (const std::exception& e) {
    log::error("script", "{}.{} (property) threw: {}", c->type_name(), name, e.what());
    return std::nullopt;
  }
}

// The first component that has the property settles the answer; if its getter throws a
// std::exception the result is nullopt and no other component is asked.
std::optional<Value> get_property_first(Object* o, std::string_view name) {
  if (!o) return std::nullopt;
  for (auto& c : o->components())
    if (c->type() && c->type()->find_property(name)) return get_property(c.get(), name);
  return std::nullopt;
}

// Binder::method wraps a method returning a Routine so that calling it starts the routine, hence a
// plain call is enough. True means the call went through, also for a method that returns no
// Routine.
bool start_routine_by_name(Component* c, std::string_view method, const Args& args) {
  return bool(call(c, method, args));
}

// ---------------------------------------------------------------- field setters
namespace detail {
std::string set_from_json(int& out, const json& j) {
  if (j.is_number_integer() || j.is_number_unsigned()) { out = j.get<int>(); return {}; }
  // Whole numbers written with a decimal point are accepted: 3.0 becomes 3, while 3.5 is an error
  // and leaves out unchanged.
  if (j.is_number_float() && j.get<double>() == double(int(j.get<double>()))) { out = int(j.get<double>()); return {}; }
  return "expected an integer";
}
std::string set_from_json(float& out, const json& j) {
  if (j.is_number()) { out = j.get<float>(); return {}; }
  return "expected a number";
}
std::string set_from_json(double& out, const json& j) {
  if (j.is_number()) { out = j.get<double>(); return {}; }
  return "expected a number";
}
std::string set_from_json(bool& out, const json& j) {
  // Stricter than by-name writes, where from_value also takes an int as a bool: 0 and 1 are
  // rejected here.
  if (j.is_boolean()) { out = j.get<bool>(); return {}; }
  return "expected true or false";
}
std::string set_from_json(std::string& out, const json& j) {
  if (j.is_string()) { out = j.get<std::string>(); return {}; }
  return "expected a string";
}
std::string set_from_json(Vec2& out, const json& j) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    out = {j[0].get<float>(), j[1].get<float>()};
    return {};
  }
  return "expected [x, y]";
}
std::string set_from_json(Color& out, const json& j) {
  if (j.is_string()) {
    if (auto c = Color::parse_hex(j.get<std::string>())) { out = *c; return {}; }
    return "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha defaults to 1, so [1, 0, 0] becomes {1, 0, 0, 1}.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return "colour components must be numbers 0..1";
      v[i] = j[i].get<float>();
    }
    out = {v[0], v[1], v[2], v[3]};
    return {};
  }
  return "expected a colour";
}
template <typename T>
std::string list_from_json(std::vector<T>& out, const json& j) {
  if (!j.is_array()) return "expected a list";
  // Items are collected in a temporary so that a bad one leaves the old list intact. Reading [1,
  // "a"] as ints returns "item 1: expected an integer".
  std::vector<T> tmp;
  for (size_t i = 0; i < j.size(); ++i) {
    T v{};
    auto err = set_from_json(v, j[i]);
    if (!err.empty()) return "item " + std::to_string(i) + ": " + err;
    tmp.push_back(v);
  }
  out = std::move(tmp);
  return {};
}
std::string set_from_json(std::vector<std::string>& out, const json& j) { return list_from_json(out, j); }
std::string set_from_json(std::vector<int>& out, const json& j) { return list_from_json(out, j); }
std::string set_from_json(std::vector<float>& out, const json& j) { return list_from_json(out, j); }

std::string defer_ref(Component* self, const json& j, SceneLoadContext& ctx, RefSetter set) {
  // Null is not an error and queues nothing, so the field keeps the value it had.
  if (j.is_null()) return {};
  if (!j.is_string()) return "expected a path to an object";
  // The path is kept as text because its target may not be built yet. The queued setter holds a
  // raw pointer, so self must outlive the resolving of the references.
  ctx.refs.push_back({self, self->object(), j.get<std::string>(), ctx.where,
                      [self, set](Object* o) { return set(self, o); }});
  return {};
}

std::string defer_ref_list(Component* self, const json& j, SceneLoadContext& ctx,
                           std::function<std::string(Component*, std::vector<Object*>)> set) {
  if (!j.is_array()) return "expected a list of paths";
  for (auto& e : j)
    if (!e.is_string() && !e.is_null()) return "expected a list of paths";
  // Resolve every path, then set the whole list once: the last ref carries the setter.
  auto collected = std::make_shared<std::vector<Object*>>(j.size(), nullptr);
  // With no items there would be no last reference to run the setter, so the empty list is set at
  // once.
  if (j.empty()) return set(self, {});
  for (size_t i = 0; i < j.size(); ++i) {
    const bool last = i + 1 == j.size();
    std::string path = j[i].is_null() ? std::string() : j[i].get<std::string>();
    // The setters share collected, each filling its own slot. For three paths, items 0 and 1
    // return no error and item 2 passes the full list to set, so references must be resolved in
    // the order they were queued. Null items are queued too, which keeps positions aligned and
    // ensures a last one exists. The index added to ctx.where identifies the item.
    ctx.refs.push_back({self, self->object(), path, ctx.where + "/" + std::to_string(i),
                        [self, set, collected, i, last](Object* o) -> std::string {
                          (*collected)[i] = o;
                          return last ? set(self, *collected) : std::string();
                        }});
  }
  return {};
}
}  // namespace detail

}  // namespace engine
