#pragma once
// Scene objects and their components.
//
// An Object has a name, a parent, ordered children (owned), an active flag, a rectangle and
// components (owned). Components are the scripts: the engine calls their hooks in a fixed order:
//   awake()            once, when the object is first active in the hierarchy (or at once)
//   on_enable()        each time the component becomes active and enabled
//   start()            once, before the component's first update()
//   update()           once per frame while active and enabled
//   on_disable()       each time it stops being active and enabled
//   on_destroy()       once, at the end of the frame in which its object was destroyed
//   on_application_pause(bool), on_application_quit()   app-wide notifications
// Destroyed objects are detached at the end of the frame and freed when the next scene loads, so
// a pointer held by a script stays safe to test with engine::alive(). Main thread only.
#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Object;
struct TypeInfo;

// A 2D affine transform (canvas coordinates, y down).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx; y' = b x + d y + ty
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine inverse() const;
  static Affine translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine rotate_deg(float deg);
  static Affine scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
};

// Placement of an object inside its parent's rectangle. Anchors and pivot are fractions of the
// parent's and the object's own size, measured from the top-left; `pos` is the offset of the
// pivot from the anchor reference point; `size` is added to the anchors' span (like a size delta).
struct RectTransform {
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 pos{0, 0};
  Vec2 size{100, 100};
  Vec2 scale{1, 1};
  float rotation = 0;  // degrees, clockwise on screen
};

// Declares a script class's registered name and its registered base, once, in the class:
//
//   class a_calendar : public talking_object {
//    public:
//     MZ_SCRIPT(a_calendar, talking_object);
//
// The name defaults to the class name; a third argument gives another ("QueryManager"). A root
// script names engine::Component as its base. Registry::add<T>() refuses a class that lacks its
// own declaration (it would register under its base's name), and registers the base first.
#define MZ_SCRIPT(Self, Base, ...)                                                            \
  using script_self = Self;                                                                   \
  using script_base = Base;                                                                   \
  static constexpr std::string_view script_name() { return ::engine::script_name_or(#Self __VA_OPT__(, ) __VA_ARGS__); } \
  static_assert(sizeof(script_self*) && sizeof(script_base*), "MZ_SCRIPT")

constexpr std::string_view script_name_or(std::string_view class_name) { return class_name; }
constexpr std::string_view script_name_or(std::string_view, std::string_view given) { return given; }

class Component {
 public:
  Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Object* object() const { return object_; }
  Object& obj() const { return *object_; }
  const TypeInfo* type() const { return type_; }
  // The registered type name ("a_calendar"), or "" for an unregistered component.
  const std::string& type_name() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool active_and_enabled() const;

  // Lifecycle hooks (see the header comment).
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_application_pause(bool /*paused*/) {}
  virtual void on_application_quit() {}

  // Waiting routines owned by this component.
  RoutineHandle start_routine(Routine r, std::string name = {});
  void stop_routine(std::string_view name);
  void stop_all_routines();
  bool routine_running(std::string_view name) const;
  // Calls method `name` of this component after `seconds` of game time (or real time).
  void invoke(std::string name, float seconds, bool realtime = false);
  void cancel_invoke(std::string_view name = {});

  // A number no other component of this run shares: tells a live component from a new one
  // that happens to reuse a freed one's address.
  uint64_t serial() const { return serial_; }
  bool started() const { return started_; }
  void mark_started() { started_ = true; }

 private:
  friend class Object;
  friend class Registry;
  Object* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint64_t serial_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_enabled_ = false;  // on_enable has run and on_disable not yet
  bool destroyed_ = false;
};

class Object {
 public:
  explicit Object(std::string name = "Object");
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }

  // --- hierarchy
  Object* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Creates a child at the end of the children.
  Object* add_child(std::string name);
  // Moves this object under `new_parent` (nullptr: a root of its scene). With keep_world the
  // object stays where it is on screen; without it, its local placement is kept as it was.
  void set_parent(Object* new_parent, bool keep_world = true);
  int sibling_index() const;
  void set_sibling_index(int index);  // clamped; -1 or past the end: last
  void set_as_last_sibling() { set_sibling_index(-1); }
  void set_as_first_sibling() { set_sibling_index(0); }
  // Direct child by name (first match), inactive ones included.
  Object* find_child(std::string_view name) const;
  // Descendant by relative path "A/B/C" (like a transform path), inactive ones included.
  Object* find_path(std::string_view path) const;
  // Depth-first search of descendants by name.
  Object* find_descendant(std::string_view name) const;
  // Path from the scene root: "/Root/Child/Leaf".
  std::string path() const;
  Object* root() const;
  bool is_ancestor_of(const Object* o) const;

  // --- activity
  bool active_self() const { return active_; }
  bool active_in_hierarchy() const;
  void set_active(bool on);

  // --- placement
  RectTransform& rect() { return rect_; }
  const RectTransform& rect() const { return rect_; }
  // Size of the rectangle given the parent's size.
  Vec2 size() const;
  // Transform from this object's local frame (origin at its pivot) to canvas coordinates.
  Affine world_transform() const;
  // The rectangle in the local frame: x from -pivot.x*w to (1-pivot.x)*w, likewise y.
  Rect local_rect() const;
  // Bounding box of the rectangle on the canvas.
  Rect world_rect() const;
  Vec2 world_center() const;
  Vec2 world_position() const;              // the pivot on the canvas
  void set_world_position(Vec2 p);          // moves the pivot there
  bool contains_world_point(Vec2 p) const;  // the point lies in the rectangle

  // --- components
  template <typename T>
  T* get_component() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  template <typename T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy()) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <typename T>
  T* get_component_in_parent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->get_component<T>()) return t;
    return nullptr;
  }
  // Adds a component (registered types get their type info; see Registry::add).
  template <typename T, typename... A>
  T* add_component(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c), std::type_index(typeid(T)));
    return raw;
  }
  Component* attach(std::unique_ptr<Component> c, std::type_index type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Component by registered type name.
  Component* get_component_by_name(std::string_view type_name) const;
  void destroy_component(Component* c);

  // --- life
  // Marks the object for destruction at the end of this frame.
  void destroy();
  bool destroyed() const { return destroy_pending_ || destroyed_; }
  // Marks a root object to survive scene loads (moves it to the persistent scene).
  void dont_destroy_on_load();
  bool persistent() const;

  // Calls on_application_pause / quit on every component of the subtree.
  void broadcast_pause(bool paused);
  void broadcast_quit();

  // Engine internals (the scene manager drives these).
  void run_awake_and_enable();       // after load or activation
  void run_disable();                // before deactivation
  void run_destroy();                // on_destroy for the subtree, once
  void collect_updatable(std::vector<Component*>& out);
  std::unique_ptr<Object> detach_from_parent();
  void set_parent_raw(Object* p) { parent_ = p; }
  std::vector<std::unique_ptr<Object>>& children_mut() { return children_; }
  bool awake_suspended() const { return suspend_awake_; }
  void set_awake_suspended(bool s) { suspend_awake_ = s; }
  int scene_id = 0;    // 0: the active scene; 1: the persistent scene
  int sort_order = 0;  // roots only: higher draws later (on top) and is hit first

 private:
  Affine local_transform(Vec2 parent_size, Vec2 parent_min) const;
  void deliver_enable_state();

  std::string name_;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  RectTransform rect_;
  bool active_ = true;
  bool destroy_pending_ = false;
  bool destroyed_ = false;
  bool suspend_awake_ = false;  // while a scene is being built
};

// True while the object (or component) exists and has not been destroyed.
bool alive(const Object* o);
bool alive(const Component* c);

}  // namespace engine
