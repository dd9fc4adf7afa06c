#pragma once
// The by-name registry: every component class is registered under its exact name with its
// fields (set from scene files, filled by the injector by id), its methods callable by name and
// its properties. Each class binds itself with a typed builder beside its class:
//
//   static void bind(engine::Binder<a_calendar>& b) {
//     b.member<&a_calendar::count>("count");          // scene files, reads and writes by name
//     b.field<&a_calendar::pictures>("pictures");     // scene files only
//     b.ref<&a_calendar::window>("window");          // Object* or SomeComponent*, by path
//     b.inject<&a_calendar::ctrl>("GameController");  // filled by the injector
//     b.method<&a_calendar::CheckExec>("CheckExec");
//     b.property<&a_calendar::DeleteObjects>("DeleteObjects");
//   }
//
// A by-name call on a component that lacks the method is skipped (an empty result); an exception
// inside a call is caught and logged. A failed lookup is a value, never a crash.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

// A value passed to or returned from a by-name call.
using Value = std::variant<std::monostate, int, float, bool, std::string, Object*, std::vector<Object*>, Component*>;
using Args = std::vector<Value>;

std::string describe(const Value& v);

// The outcome of a by-name call: found=false when there was no such method; ok=false when the
// arguments did not fit or the call threw (logged).
struct CallResult {
  bool found = false;
  bool ok = false;
  Value value;
  explicit operator bool() const { return found && ok; }
};

class SceneLoadContext;  // resolves references after a scene is built (scene.hpp)

struct FieldInfo {
  std::string name;
  // Sets the field from its scene-file value; returns an error text ("" when fine).
  std::function<std::string(Component*, const nlohmann::json&, SceneLoadContext&)> set;
  // The typed setter: writes a by-name value (int, float, bool, text, object) into the member
  // after converting it to the member's C++ type; returns an error text ("" when fine). Scalar
  // members bound with field<>/member<> read their scene-file value through it too. Empty for
  // members that cannot be written by name (lists, vectors, colours, custom readers).
  std::function<std::string(Component*, const Value&)> assign;
};
struct InjectInfo {
  std::string name;
  std::string id;
  // Fills the field from the injector; returns false when the bound instance has the wrong type.
  std::function<bool(Component*, Component*, Object*)> set;
};
struct MethodInfo {
  std::string name;
  size_t arity = 0;
  std::function<Value(Component*, const Args&)> call;  // throws std::invalid_argument on bad args
};
struct PropertyInfo {
  std::string name;
  std::function<Value(Component*)> get;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<InjectInfo> injects;
  // Run after the injector filled the fields (base classes first), e.g. to take a script's
  // controllers from one injected services object.
  std::vector<std::function<void(Component*)>> after_inject;
  std::map<std::string, std::vector<MethodInfo>, std::less<>> methods;  // overloads by arity
  std::map<std::string, PropertyInfo, std::less<>> properties;
  const TypeInfo* base = nullptr;  // fields, methods and properties are inherited
  // True when the component is a T (or derives from it): the C++ relation the check compares
  // the registered chains with.
  std::function<bool(const Component*)> is_instance;

  const FieldInfo* find_field(std::string_view n) const;
  const MethodInfo* find_method(std::string_view n, size_t arity) const;
  bool has_method(std::string_view n) const;
  const PropertyInfo* find_property(std::string_view n) const;
  bool is_a(std::string_view type_name) const;
};

// Conversion of values to and from C++ types for bound members and calls.
namespace detail {
template <typename T>
struct is_vector : std::false_type {};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {
  using elem = T;
};

template <typename T>
constexpr bool is_component_ptr = std::is_pointer_v<T> && std::is_base_of_v<Component, std::remove_pointer_t<T>>;

template <typename T>
T from_value(const Value& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, Value>) {
    return v;
  } else if constexpr (std::is_same_v<D, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    throw std::invalid_argument("expected bool, got " + describe(v));
  } else if constexpr (std::is_enum_v<D>) {
    if (auto* i = std::get_if<int>(&v)) return D(*i);
    throw std::invalid_argument("expected enum (int), got " + describe(v));
  } else if constexpr (std::is_integral_v<D>) {
    if (auto* i = std::get_if<int>(&v)) return D(*i);
    if (auto* f = std::get_if<float>(&v)) return D(*f);
    if (auto* b = std::get_if<bool>(&v)) return D(*b);
    throw std::invalid_argument("expected int, got " + describe(v));
  } else if constexpr (std::is_floating_point_v<D>) {
    if (auto* f = std::get_if<float>(&v)) return D(*f);
    if (auto* i = std::get_if<int>(&v)) return D(*i);
    throw std::invalid_argument("expected float, got " + describe(v));
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    throw std::invalid_argument("expected string, got " + describe(v));
  } else if constexpr (std::is_same_v<D, Object*>) {
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    if (auto* o = std::get_if<Object*>(&v)) return *o;
    if (auto* c = std::get_if<Component*>(&v)) return *c ? (*c)->object() : nullptr;
    throw std::invalid_argument("expected object, got " + describe(v));
  } else if constexpr (std::is_same_v<D, std::vector<Object*>>) {
    if (auto* l = std::get_if<std::vector<Object*>>(&v)) return *l;
    if (std::holds_alternative<std::monostate>(v)) return {};
    throw std::invalid_argument("expected object list, got " + describe(v));
  } else if constexpr (is_component_ptr<D>) {
    using C = std::remove_pointer_t<D>;
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    if (auto* c = std::get_if<Component*>(&v)) {
      if (auto* t = dynamic_cast<C*>(*c)) return t;
    }
    if (auto* o = std::get_if<Object*>(&v)) {
      if (*o)
        if (auto* t = (*o)->get_component<C>()) return t;
    }
    throw std::invalid_argument("expected component, got " + describe(v));
  } else {
    static_assert(sizeof(D) == 0, "this argument type cannot be passed by name: use int, float, bool, "
                                  "std::string, Object*, std::vector<Object*> or a component pointer");
  }
}

template <typename T>
Value to_value(T&& t) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, Value>) return t;
  else if constexpr (std::is_same_v<D, bool>) return Value(bool(t));
  else if constexpr (std::is_enum_v<D>) return Value(int(t));
  else if constexpr (std::is_integral_v<D>) return Value(int(t));
  else if constexpr (std::is_floating_point_v<D>) return Value(float(t));
  else if constexpr (std::is_convertible_v<D, std::string>) return Value(std::string(t));
  else if constexpr (std::is_same_v<D, Object*>) return Value(t);
  else if constexpr (std::is_same_v<D, std::vector<Object*>>) return Value(t);
  else if constexpr (is_component_ptr<D>) return Value(static_cast<Component*>(t));
  else static_assert(sizeof(D) == 0, "this return type cannot be returned by name");
}

// Members a by-name value converts into.
template <typename V>
constexpr bool is_scalar_member = std::is_same_v<V, bool> || std::is_enum_v<V> || std::is_integral_v<V> ||
                                  std::is_floating_point_v<V> || std::is_same_v<V, std::string>;

template <typename M>
struct member_fn;
template <typename C, typename R, typename... A>
struct member_fn<R (C::*)(A...)> {
  using cls = C;
  using ret = R;
  static constexpr size_t arity = sizeof...(A);
  using args = std::tuple<A...>;
};
template <typename C, typename R, typename... A>
struct member_fn<R (C::*)(A...) const> : member_fn<R (C::*)(A...)> {};

template <typename M>
struct member_var;
template <typename C, typename V>
struct member_var<V C::*> {
  using cls = C;
  using type = V;
};

// Field setters from scene-file JSON (scene.cpp has the definitions).
std::string set_from_json(int& out, const nlohmann::json& j);
std::string set_from_json(float& out, const nlohmann::json& j);
std::string set_from_json(bool& out, const nlohmann::json& j);
std::string set_from_json(std::string& out, const nlohmann::json& j);
std::string set_from_json(Vec2& out, const nlohmann::json& j);
std::string set_from_json(Color& out, const nlohmann::json& j);
std::string set_from_json(std::vector<std::string>& out, const nlohmann::json& j);
std::string set_from_json(std::vector<int>& out, const nlohmann::json& j);
std::string set_from_json(std::vector<float>& out, const nlohmann::json& j);
std::string set_from_json(double& out, const nlohmann::json& j);

// Reference fields: the scene loader resolves paths after the whole scene is built.
using RefSetter = std::function<std::string(Component* self, Object* target)>;
std::string defer_ref(Component* self, const nlohmann::json& j, SceneLoadContext& ctx, RefSetter set);
std::string defer_ref_list(Component* self, const nlohmann::json& j, SceneLoadContext& ctx,
                           std::function<std::string(Component*, std::vector<Object*>)> set);
}  // namespace detail

template <typename T>
class Binder {
 public:
  explicit Binder(TypeInfo& info) : info_(info) {}

  // A plain field set from the scene file (int, float, bool, string, enum, Vec2, Color, lists).
  // Scalar fields (int, float, bool, string, enum) are also writable by name: the scene file's
  // value is converted and written through the same typed setter.
  template <auto M>
  Binder& field(std::string name) {
    using V = typename detail::member_var<decltype(M)>::type;
    static_assert(!std::is_pointer_v<V>, "pointer fields are references: bind them with ref<>()");
    FieldInfo fi;
    fi.name = std::move(name);
    if constexpr (detail::is_scalar_member<V>) {
      fi.assign = [](Component* c, const Value& v) -> std::string {
        try {
          static_cast<T*>(c)->*M = detail::from_value<V>(v);
          return {};
        } catch (const std::invalid_argument& e) {
          return e.what();
        }
      };
      fi.set = [assign = fi.assign](Component* c, const nlohmann::json& j, SceneLoadContext&) -> std::string {
        using Stored = std::conditional_t<std::is_enum_v<V>, int, V>;
        Stored tmp{};
        if (auto err = detail::set_from_json(tmp, j); !err.empty()) return err;
        return assign(c, detail::to_value(tmp));
      };
    } else {
      fi.set = [](Component* c, const nlohmann::json& j, SceneLoadContext&) {
        return detail::set_from_json(static_cast<T*>(c)->*M, j);
      };
    }
    info_.fields.push_back(std::move(fi));
    return *this;
  }

  // One binding for read and write: the field (scene files, writes by name through its typed
  // setter) and the property of the same name (reads by name).
  template <auto M>
  Binder& member(std::string name) {
    field<M>(name);
    return property<M>(std::move(name));
  }

  // A reference to another object by path: Object*, a component pointer, or a list of either.
  template <auto M>
  Binder& ref(std::string name) {
    using V = typename detail::member_var<decltype(M)>::type;
    if constexpr (detail::is_vector<V>::value) {
      using E = typename detail::is_vector<V>::elem;
      static_assert(std::is_same_v<E, Object*> || detail::is_component_ptr<E>, "ref lists hold Object* or components");
      info_.fields.push_back({std::move(name), [](Component* c, const nlohmann::json& j, SceneLoadContext& ctx) {
                                return detail::defer_ref_list(c, j, ctx, [](Component* self, std::vector<Object*> objs) -> std::string {
                                  auto& f = static_cast<T*>(self)->*M;
                                  f.clear();
                                  for (auto* o : objs) {
                                    if constexpr (std::is_same_v<E, Object*>) {
                                      f.push_back(o);
                                    } else {
                                      auto* comp = o ? o->get_component<std::remove_pointer_t<E>>() : nullptr;
                                      if (o && !comp) return "object " + o->path() + " lacks the component";
                                      f.push_back(comp);
                                    }
                                  }
                                  return {};
                                });
                              }, {}});
    } else {
      static_assert(std::is_same_v<V, Object*> || detail::is_component_ptr<V>, "ref fields are Object* or component pointers");
      info_.fields.push_back({name, [](Component* c, const nlohmann::json& j, SceneLoadContext& ctx) {
                                return detail::defer_ref(c, j, ctx, [](Component* self, Object* o) -> std::string {
                                  auto& f = static_cast<T*>(self)->*M;
                                  if constexpr (std::is_same_v<V, Object*>) {
                                    f = o;
                                  } else {
                                    f = o ? o->get_component<std::remove_pointer_t<V>>() : nullptr;
                                    if (o && !f) return "object " + o->path() + " lacks the component";
                                  }
                                  return {};
                                });
                              }, {}});
      info_.fields.back().assign = [](Component* c, const Value& v) -> std::string {
        try {
          static_cast<T*>(c)->*M = detail::from_value<V>(v);
          return {};
        } catch (const std::invalid_argument& e) {
          return e.what();
        }
      };
    }
    return *this;
  }

  // A field filled by the injector with the instance bound under `id`.
  template <auto M>
  Binder& inject(std::string id, std::string name = {}) {
    using V = typename detail::member_var<decltype(M)>::type;
    static_assert(std::is_same_v<V, Object*> || detail::is_component_ptr<V>, "injected fields are Object* or component pointers");
    if (name.empty()) name = id;
    info_.injects.push_back({std::move(name), std::move(id), [](Component* self, Component* c, Object* o) {
                               auto& f = static_cast<T*>(self)->*M;
                               if constexpr (std::is_same_v<V, Object*>) {
                                 f = o ? o : (c ? c->object() : nullptr);
                                 return f != nullptr;
                               } else {
                                 using C = std::remove_pointer_t<V>;
                                 f = c ? dynamic_cast<C*>(c) : nullptr;
                                 if (!f && o) f = o->get_component<C>();
                                 return f != nullptr;
                               }
                             }});
    return *this;
  }

  // Runs `fn` on the script each time the injector has filled its fields.
  Binder& after_inject(void (*fn)(T*)) {
    info_.after_inject.push_back([fn](Component* c) { fn(static_cast<T*>(c)); });
    return *this;
  }

  // A method callable by name. Arguments and results convert to and from engine::Value; a
  // method that returns a Routine is started on the component under the method's name.
  template <auto M>
  Binder& method(std::string name) {
    using F = detail::member_fn<decltype(M)>;
    MethodInfo mi;
    mi.name = name;
    mi.arity = F::arity;
    mi.call = [name](Component* c, const Args& args) -> Value {
      if (args.size() != F::arity) throw std::invalid_argument("expects " + std::to_string(F::arity) + " arguments");
      auto* self = static_cast<typename F::cls*>(static_cast<T*>(c));
      return invoke_with<M, F>(self, args, name, std::make_index_sequence<F::arity>{});
    };
    info_.methods[name].push_back(std::move(mi));
    return *this;
  }

  // A field with its own reader (for structured values such as button calls).
  Binder& custom(std::string name, std::function<std::string(T*, const nlohmann::json&, SceneLoadContext&)> read) {
    info_.fields.push_back({std::move(name), [read](Component* c, const nlohmann::json& j, SceneLoadContext& ctx) {
                              return read(static_cast<T*>(c), j, ctx);
                            }, {}});
    return *this;
  }

  // A read-only property by name (a getter method or a data member).
  template <auto M>
  Binder& property(std::string name) {
    PropertyInfo pi;
    pi.name = name;
    if constexpr (std::is_member_function_pointer_v<decltype(M)>) {
      pi.get = [](Component* c) { return detail::to_value((static_cast<T*>(c)->*M)()); };
    } else {
      pi.get = [](Component* c) { return detail::to_value(static_cast<T*>(c)->*M); };
    }
    info_.properties[name] = std::move(pi);
    return *this;
  }

 private:
  template <auto M, typename F, size_t... I>
  static Value invoke_with(typename F::cls* self, const Args& args, const std::string& name, std::index_sequence<I...>);

  TypeInfo& info_;
};

class Registry {
 public:
  static Registry& instance();

  // Registers T under the name its class declares (MZ_SCRIPT), its registered base first, so
  // the chain of bases in the registry is the chain of the C++ classes. T may declare
  // `static void bind(Binder<T>&)`; its base's fields, methods and properties are inherited.
  template <typename T>
  TypeInfo& add() {
    static_assert(std::is_base_of_v<Component, T>, "only components are registered");
    static_assert(requires { typename T::script_self; typename T::script_base; },
                  "a registered class declares its name and base in the class: MZ_SCRIPT(T, Base)");
    static_assert(std::is_same_v<typename T::script_self, T>,
                  "this class has no MZ_SCRIPT of its own: it would register under its base's name and base");
    using Base = typename T::script_base;
    static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>,
                  "MZ_SCRIPT names a class that is not a base of this one");
    const TypeInfo* base = nullptr;
    if constexpr (!std::is_same_v<Base, Component>) {
      base = find(std::type_index(typeid(Base)));
      if (!base) base = &add<Base>();
    }
    auto& info = add_info(std::string(T::script_name()), typeid(T));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.is_instance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    info.base = base;
    if constexpr (requires(Binder<T>& b) { T::bind(b); }) {
      Binder<T> b(info);
      T::bind(b);
    }
    return info;
  }

  // The start-up check, after every registration list ran: one line per registered type whose
  // C++ class derives from another registered type missing from its registered chain, and per
  // name given to two classes. Empty when the registry is sound.
  std::vector<std::string> verify() const;
  // verify(), and on a problem logs every line and stops the program with exit code 2: a broken
  // registry is a broken build.
  void verify_or_exit() const;

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  std::unique_ptr<Component> create(std::string_view name) const;
  // Creates and attaches a component by type name; nullptr (logged) for an unknown name.
  Component* add_to(Object* o, std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  TypeInfo& add_info(std::string name, std::type_index type);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
  std::unordered_map<std::type_index, TypeInfo*> by_type_;
  std::vector<std::string> clashes_;  // names registered for two classes
};

// --- calls by name
// Calls `method` on one component.
CallResult call(Component* c, std::string_view method, const Args& args = {});
// Calls `method` on the first component of the object that has it.
CallResult call_first(Object* o, std::string_view method, const Args& args = {});
// Calls `method` on every component of the object that has it; returns how many had it.
int call_all(Object* o, std::string_view method, const Args& args = {});
// A stage message: delivered to the first component that has the method; when that receiver
// throws, the next component that has it is tried. No receiver is required.
CallResult send_stage_message(Object* o, std::string_view method, const Args& args = {});
// Reads a property by name; nullopt when the component lacks it.
std::optional<Value> get_property(Component* c, std::string_view name);
std::optional<Value> get_property_first(Object* o, std::string_view name);
bool has_method(const Component* c, std::string_view method);
bool has_method(const Object* o, std::string_view method);

// Starts a routine of the component by the name of its routine method (Unity-style).
bool start_routine_by_name(Component* c, std::string_view method, const Args& args = {});

template <typename T>
template <auto M, typename F, size_t... I>
Value Binder<T>::invoke_with(typename F::cls* self, const Args& args, const std::string& name, std::index_sequence<I...>) {
  using R = typename F::ret;
  if constexpr (std::is_void_v<R>) {
    (self->*M)(detail::from_value<std::tuple_element_t<I, typename F::args>>(args[I])...);
    return std::monostate{};
  } else if constexpr (std::is_same_v<R, Routine>) {
    auto r = (self->*M)(detail::from_value<std::tuple_element_t<I, typename F::args>>(args[I])...);
    self->start_routine(std::move(r), name);
    return std::monostate{};
  } else {
    return detail::to_value((self->*M)(detail::from_value<std::tuple_element_t<I, typename F::args>>(args[I])...));
  }
}

}  // namespace engine
