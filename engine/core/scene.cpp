/*
 * Builds object trees from JSON scene and prefab files and owns the living ones. Reading creates
 * objects with waking suspended and sets their components' fields; references are resolved once
 * the whole tree exists, and errors collect in the SceneLoadContext. Only then does activate() or
 * instantiate() take the tree over, lift the suspension, inject and wake it. Roots of the current
 * scene live in active_, those that survive loads in persistent_. Queued destruction and
 * load_scene() requests are carried out by end_of_frame(), destruction first.
 */
#include "engine/core/scene.hpp"

#include "engine/core/injector.hpp"
#include "engine/core/log.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/timers.hpp"
#include "engine/platform/bundle.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// ---------------------------------------------------------------- context
void SceneLoadContext::fail(const std::string& at, const std::string& message) {
  errors.push_back(file + ": " + (at.empty() ? "/" : at) + ": " + message);
}

// "/A/B" takes the root A and looks for B under it; other paths start at base and give null
// without one. Roots of the tree being read come before the persistent ones, and the first root
// with the name decides, even if the rest of the path is not found there.
Object* SceneLoadContext::resolve(const std::string& path, Object* base) const {
  if (path.empty()) return nullptr;
  if (path[0] == '/') {
    std::string_view rest(path);
    rest.remove_prefix(1);
    size_t slash = rest.find('/');
    std::string_view first = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    for (auto* r : roots)
      if (r->name() == first) return tail.empty() ? r : r->find_path(tail);
    for (auto& r : SceneManager::instance().roots(1))
      if (r->name() == first && !r->destroyed()) return tail.empty() ? r.get() : r->find_path(tail);
    return nullptr;
  }
  return base ? base->find_path(path) : nullptr;
}

// ---------------------------------------------------------------- reading
namespace {

std::string ptr_join(const std::string& base, const std::string& key) { return base + "/" + key; }

std::optional<json> parse_json(std::string_view text, SceneLoadContext& ctx) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    size_t line = 1, col = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') ++line, col = 1;
      else ++col;
    }
    ctx.fail("", "bad JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + e.what());
    return std::nullopt;
  } catch (const json::exception& e) {
    // Well-formed but unreadable, such as a number beyond what a double holds.
    ctx.fail("", std::string("bad JSON: ") + e.what());
    return std::nullopt;
  }
}

std::optional<json> read_json(const fs::path& file, SceneLoadContext& ctx) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ctx.fail("", "file not found (" + file.string() + ")");
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_json(ss.str(), ctx);
}

// Returns an empty string on success, else an error, which can leave r partly changed. Keys apply
// in a fixed order, not that of the file: xywh, fill and center come first, so a pivot written
// beside xywh replaces the one set there.
std::string read_rect(RectTransform& r, const json& j) {
  if (!j.is_object()) return "rect must be an object";
  std::string err;
  auto vec = [&](const char* key, Vec2& out) {
    if (!j.contains(key) || !err.empty()) return;
    auto e = detail::set_from_json(out, j[key]);
    if (!e.empty()) err = std::string(key) + ": " + e;
  };
  for (auto& [k, v] : j.items()) {
    static const char* known[] = {"xywh", "fill", "center", "anchor", "anchor_min", "anchor_max", "pivot", "pos", "size", "scale", "rot"};
    if (std::find_if(std::begin(known), std::end(known), [&key = k](const char* n) { return key == n; }) == std::end(known))
      return "unknown rect key \"" + k + "\"";
    (void)v;
  }
  if (j.contains("xywh")) {
    auto& a = j["xywh"];
    if (!a.is_array() || a.size() != 4) return "xywh: expected [x, y, w, h]";
    for (auto& n : a)
      if (!n.is_number()) return "xywh: expected numbers";
    float x = a[0], y = a[1], w = a[2], h = a[3];
    r.anchor_min = r.anchor_max = {0, 0};
    r.pivot = {0.5f, 0.5f};
    // pos places the pivot, here the centre: [10, 20, 100, 50] gives pos (60, 45) and size (100,
    // 50).
    r.pos = {x + w / 2, y + h / 2};
    r.size = {w, h};
  }
  if (j.contains("fill")) {
    auto& f = j["fill"];
    float l = 0, t = 0, rr = 0, b = 0;
    if (f.is_array()) {
      if (f.size() != 4) return "fill: expected true or [left, top, right, bottom]";
      for (auto& n : f)
        if (!n.is_number()) return "fill: expected numbers";
      l = f[0], t = f[1], rr = f[2], b = f[3];
    } else if (!f.is_boolean()) {
      return "fill: expected true or [left, top, right, bottom]";
    }
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 1};
    r.pivot = {0.5f, 0.5f};
    // With the anchors stretched, size is a difference from the parent's. Margins [10, 20, 30, 40]
    // give pos (-10, -10) and size (-40, -60): in a parent 200 wide the object runs from 10 to
    // 170.
    r.pos = {(l - rr) / 2, (t - b) / 2};
    r.size = {-(l + rr), -(t + b)};
  }
  if (j.contains("center")) {
    r.anchor_min = r.anchor_max = {0, 0};
    r.pivot = {0.5f, 0.5f};
    vec("center", r.pos);
  }
  if (j.contains("anchor")) {
    vec("anchor", r.anchor_min);
    r.anchor_max = r.anchor_min;
  }
  vec("anchor_min", r.anchor_min);
  vec("anchor_max", r.anchor_max);
  vec("pivot", r.pivot);
  vec("pos", r.pos);
  vec("size", r.size);
  if (j.contains("scale")) {
    if (j["scale"].is_number()) r.scale = {j["scale"].get<float>(), j["scale"].get<float>()};
    else vec("scale", r.scale);
  }
  if (j.contains("rot")) {
    if (!j["rot"].is_number()) return "rot: expected degrees";
    r.rotation = j["rot"];
  }
  return err;
}

fs::path scene_file(const std::string& name) { return content_folder() / "scenes" / (name + ".json"); }
fs::path prefab_file(const std::string& name) { return content_folder() / "prefabs" / (name + ".json"); }

bool read_object(const json& j, const std::string& at, Object* parent, std::vector<std::unique_ptr<Object>>* roots,
                 SceneLoadContext& ctx);

bool read_children(const json& list, const std::string& at, Object* parent, std::vector<std::unique_ptr<Object>>* roots,
                   SceneLoadContext& ctx) {
  if (!list.is_array()) {
    ctx.fail(at, "expected a list of objects");
    return false;
  }
  bool ok = true;
  // The &= does not short-circuit, so later objects are still read after a bad one and their
  // errors land in the same report.
  for (size_t i = 0; i < list.size(); ++i) ok &= read_object(list[i], ptr_join(at, std::to_string(i)), parent, roots, ctx);
  return ok;
}

// Creates each component through the Registry, attaches it, then sets its fields from the
// remaining keys. A bad entry or field is recorded and skipped, so the rest is still checked.
bool read_components(const json& list, const std::string& at, Object* o, SceneLoadContext& ctx) {
  if (!list.is_array()) {
    ctx.fail(at, "expected a list of components");
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string cat = ptr_join(at, std::to_string(i));
    const json& cj = list[i];
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      ctx.fail(cat, "a component needs a \"type\"");
      ok = false;
      continue;
    }
    const std::string type = cj["type"];
    auto comp = Registry::instance().create(type);
    if (!comp) {
      ctx.fail(ptr_join(cat, "type"), "unknown type \"" + type + "\"");
      ok = false;
      continue;
    }
    const TypeInfo* info = comp->type();
    Component* c = o->attach(std::move(comp), info->type);
    for (auto& [key, val] : cj.items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (!val.is_boolean()) {
          ctx.fail(ptr_join(cat, key), "expected true or false");
          ok = false;
        } else {
          c->set_enabled(val.get<bool>());
        }
        continue;
      }
      const FieldInfo* f = info->find_field(key);
      if (!f) {
        ctx.fail(ptr_join(cat, key), "type \"" + type + "\" has no field \"" + key + "\"");
        ok = false;
        continue;
      }
      ctx.where = ptr_join(cat, key);
      ctx.current = c;
      auto err = f->set(c, val, ctx);
      if (!err.empty()) {
        ctx.fail(ctx.where, err);
        ok = false;
      }
    }
  }
  return ok;
}

// Creates one object, from its own keys or an included prefab, and reads its components and
// children recursively. It goes under parent, or into roots when parent is null, so one of the two
// must be given. On false the half-built tree stays there for the caller to discard.
bool read_object(const json& j, const std::string& at, Object* parent, std::vector<std::unique_ptr<Object>>* roots,
                 SceneLoadContext& ctx) {
  if (!j.is_object()) {
    ctx.fail(at, "expected an object");
    return false;
  }
  static const char* known[] = {"name", "active", "sort", "rect", "components", "children", "include"};
  for (auto& [k, v] : j.items()) {
    (void)v;
    if (std::find_if(std::begin(known), std::end(known), [&key = k](const char* n) { return key == n; }) == std::end(known)) {
      ctx.fail(ptr_join(at, k), "unknown key \"" + k + "\"");
      return false;
    }
  }
  Object* o = nullptr;
  bool ok = true;
  if (j.contains("include")) {
    if (!j["include"].is_string()) {
      ctx.fail(ptr_join(at, "include"), "expected a prefab name");
      return false;
    }
    const std::string prefab = j["include"];
    // Cuts off a prefab that includes itself, directly or through others: depths 0 to 16 pass, so
    // the eighteenth nested include fails.
    if (ctx.include_depth > 16) {
      ctx.fail(ptr_join(at, "include"), "includes nest too deep (a loop?) at \"" + prefab + "\"");
      return false;
    }
    SceneLoadContext sub;
    sub.file = "prefabs/" + prefab + ".json";
    auto pj = read_json(prefab_file(prefab), sub);
    if (!pj) {
      for (auto& e : sub.errors) ctx.errors.push_back(e + " (included from " + ctx.file + ": " + at + ")");
      return false;
    }
    const json& body = pj->contains("object") ? (*pj)["object"] : *pj;
    const std::string saved_file = ctx.file;
    // Errors inside the prefab are reported against its own file, with paths that start again at
    // its root; the old name comes back even when the read fails.
    ctx.file = sub.file;
    ++ctx.include_depth;
    const size_t before_roots = roots ? roots->size() : 0;
    const size_t before_children = parent ? parent->child_count() : 0;
    ok = read_object(body, "", parent, roots, ctx);
    --ctx.include_depth;
    ctx.file = saved_file;
    if (!ok) return false;
    // read_object() returns no pointer, so the new object is taken as the last one appended; the
    // count from before tells whether there is one.
    if (parent) o = parent->child_count() > before_children ? parent->children().back().get() : nullptr;
    else o = roots->size() > before_roots ? roots->back().get() : nullptr;
    if (!o) return false;
  } else {
    std::string name = "Object";
    if (j.contains("name")) {
      if (!j["name"].is_string()) {
        ctx.fail(ptr_join(at, "name"), "expected a string");
        return false;
      }
      name = j["name"];
    }
    if (parent) {
      o = parent->add_child(name);
    } else {
      roots->push_back(std::make_unique<Object>(name));
      o = roots->back().get();
      o->set_awake_suspended(true);
      ctx.roots.push_back(o);
    }
    // Suspended before components are attached, so that nothing wakes while parts of the tree and
    // its references are missing; unsuspend() lifts this.
    o->set_awake_suspended(true);
  }
  // From here on, keys written beside "include" are applied over what the prefab set, so a scene
  // can rename, move or extend its copy.
  if (j.contains("name") && j.contains("include")) {
    if (!j["name"].is_string()) {
      ctx.fail(ptr_join(at, "name"), "expected a string");
      return false;
    }
    o->set_name(j["name"]);
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) {
      ctx.fail(ptr_join(at, "active"), "expected true or false");
      ok = false;
    } else {
      o->set_active(j["active"].get<bool>());
    }
  }
  if (j.contains("sort")) {
    if (!j["sort"].is_number_integer()) {
      ctx.fail(ptr_join(at, "sort"), "expected an integer");
      ok = false;
    } else {
      o->sort_order = j["sort"];
    }
  }
  if (j.contains("rect")) {
    auto err = read_rect(o->rect(), j["rect"]);
    if (!err.empty()) {
      ctx.fail(ptr_join(at, "rect"), err);
      ok = false;
    }
  }
  if (j.contains("components")) ok &= read_components(j["components"], ptr_join(at, "components"), o, ctx);
  if (j.contains("children")) ok &= read_children(j["children"], ptr_join(at, "children"), o, nullptr, ctx);
  return ok;
}

void unsuspend(Object* o) {
  o->set_awake_suspended(false);
  for (auto& c : o->children()) unsuspend(c.get());
}

// The loops use indexes and ask for the size again each time, so f may add components or children
// during the walk.
void for_each_component(Object* o, const std::function<void(Component*)>& f) {
  for (size_t i = 0; i < o->components().size(); ++i) f(o->components()[i].get());
  for (size_t i = 0; i < o->children().size(); ++i) for_each_component(o->children()[i].get(), f);
}

// Runs after the whole tree is read, so a reference may point to an object further down the file.
// An empty path is no error: its setter gets null. For a path that finds nothing the setter is not
// called.
bool resolve_refs(SceneLoadContext& ctx) {
  bool ok = true;
  for (auto& r : ctx.refs) {
    Object* target = ctx.resolve(r.path, r.base);
    if (!r.path.empty() && !target) {
      ctx.errors.push_back(ctx.file + ": " + r.where + ": no object at \"" + r.path + "\"");
      ok = false;
      continue;
    }
    auto err = r.set(target);
    if (!err.empty()) {
      ctx.errors.push_back(ctx.file + ": " + r.where + ": " + err);
      ok = false;
    }
  }
  ctx.refs.clear();
  return ok;
}

}  // namespace

namespace {
// No value in j means the parse error is already in the context. References are resolved even if
// some objects failed, which adds their errors to the same report.
bool read_object_tree_json(std::optional<json> j, SceneLoadContext& ctx, std::vector<std::unique_ptr<Object>>& out) {
  if (!j) return false;
  if (!j->is_object() || !j->contains("objects")) {
    ctx.fail("", "a scene file is an object with \"objects\": [...]");
    return false;
  }
  for (auto& [k, v] : j->items()) {
    (void)v;
    if (k != "objects" && k != "comment") {
      ctx.fail("/" + k, "unknown key \"" + k + "\"");
      return false;
    }
  }
  bool ok = read_children((*j)["objects"], "/objects", nullptr, &out, ctx);
  ok &= resolve_refs(ctx);
  return ok && ctx.errors.empty();
}
}  // namespace

bool read_object_tree(const fs::path& file, SceneLoadContext& ctx, std::vector<std::unique_ptr<Object>>& out) {
  return read_object_tree_json(read_json(file, ctx), ctx, out);
}

bool read_object_tree_text(std::string_view text, SceneLoadContext& ctx, std::vector<std::unique_ptr<Object>>& out) {
  return read_object_tree_json(parse_json(text, ctx), ctx, out);
}

// ---------------------------------------------------------------- manager
SceneManager& SceneManager::instance() {
  static SceneManager m;
  return m;
}

bool SceneManager::build(const std::string& name, std::vector<std::unique_ptr<Object>>& out, SceneLoadContext& ctx) {
  ctx.file = "scenes/" + name + ".json";
  return read_object_tree(scene_file(name), ctx, out);
}

// Builds the scene as a load would, references included, but never calls activate(), so the
// manager's lists stay untouched.
std::vector<std::string> SceneManager::check_scene(const std::string& name) {
  SceneLoadContext ctx;
  std::vector<std::unique_ptr<Object>> roots;
  build(name, roots, ctx);
  // Nothing of a checked scene wakes: discard it as it is.
  for (auto& r : roots) r->run_destroy();
  return ctx.errors;
}

// Takes ownership of the roots, into active_ for id 0 and persistent_ for others, and leaves the
// given list empty. Each stage runs over all the roots before the next begins, so a component that
// wakes finds the other roots already injected.
void SceneManager::activate(std::vector<std::unique_ptr<Object>>& roots, int scene_id) {
  std::vector<Object*> added;
  for (auto& r : roots) {
    r->scene_id = scene_id;
    std::function<void(Object*)> mark = [&](Object* o) {
      o->scene_id = scene_id;
      for (auto& c : o->children()) mark(c.get());
    };
    mark(r.get());
    added.push_back(r.get());
    (scene_id ? persistent_ : active_).push_back(std::move(r));
  }
  roots.clear();
  for (auto* r : added) unsuspend(r);
  // Installers bind the scene's instances before anything is injected or wakes.
  for (auto* r : added) for_each_component(r, [](Component* c) {
    if (has_method(c, "InstallBindings")) call(c, "InstallBindings");
  });
  for (auto* r : added) for_each_component(r, [](Component* c) { Injector::instance().inject(c); });
  // Waking one root may destroy another that is still to come, so each is tested first.
  for (auto* r : added)
    if (alive(r) && r->active_self()) r->run_awake_and_enable();
}

// Builds the new scene completely before touching the old one, so a failed load leaves the running
// scene as it was. After a successful one, pointers into the old scene are invalid, since the
// graveyard is freed here.
bool SceneManager::load_scene_now(const std::string& name) {
  SceneLoadContext ctx;
  std::vector<std::unique_ptr<Object>> roots;
  if (!build(name, roots, ctx)) {
    log::error("scene", "scene \"{}\" not loaded:", name);
    for (auto& e : ctx.errors) log::error("scene", "  {}", e);
    for (auto& r : roots) r->run_destroy();
    scene_load_failed.invoke(name);
    return false;
  }
  // Leave the old scene: its objects end now (those that survive scene loads stay).
  for (auto& r : active_) r->run_destroy();
  for (auto& r : active_) graveyard_.push_back(std::move(r));
  active_.clear();
  destroy_queue_.clear();
  graveyard_.clear();
  active_name_ = name;
  activate(roots, 0);
  log::info("scene", "scene {} loaded", name);
  scene_loaded.invoke(name);
  return true;
}

// Only remembers the name; the current scene stays up until end_of_frame(). A second request
// before then replaces the first.
void SceneManager::load_scene(const std::string& name) { pending_scene_ = name; }

// Reads the prefab as a root of its own, then moves it under parent or hands it to activate(). If
// anything failed, the errors are logged and the result is null.
Object* SceneManager::instantiate(const std::string& prefab, Object* parent) {
  SceneLoadContext ctx;
  ctx.file = "prefabs/" + prefab + ".json";
  auto j = read_json(prefab_file(prefab), ctx);
  std::vector<std::unique_ptr<Object>> roots;
  bool ok = false;
  if (j) {
    const json& body = j->contains("object") ? (*j)["object"] : *j;
    ok = read_object(body, "", nullptr, &roots, ctx);
    ok &= resolve_refs(ctx);
  }
  if (!ok || roots.empty()) {
    log::error("scene", "prefab \"{}\" not created:", prefab);
    for (auto& e : ctx.errors) log::error("scene", "  {}", e);
    for (auto& r : roots) r->run_destroy();
    return nullptr;
  }
  std::vector<std::unique_ptr<Object>> one;
  one.push_back(std::move(roots.front()));
  Object* o = one.front().get();
  if (parent) {
    // The parent link and scene id come first: active_in_hierarchy() below depends on the parent,
    // and a copy under a persistent object has to carry the same id.
    o->set_parent_raw(parent);
    std::function<void(Object*)> mark = [&](Object* x) {
      x->scene_id = parent->scene_id;
      for (auto& c : x->children()) mark(c.get());
    };
    mark(o);
    parent->children_mut().push_back(std::move(one.front()));
    unsuspend(o);
    for_each_component(o, [](Component* c) { Injector::instance().inject(c); });
    if (o->active_in_hierarchy()) o->run_awake_and_enable();
  } else {
    activate(one, 0);
  }
  return o;
}

Object* SceneManager::create_root(std::string name) {
  active_.push_back(std::make_unique<Object>(std::move(name)));
  return active_.back().get();
}

// The stable sort keeps the current scene before persistent roots of equal sort_order. The result
// is a separate list of pointers, so callers can walk it while the owning lists change.
std::vector<Object*> SceneManager::draw_roots() const {
  std::vector<Object*> out;
  for (auto& r : active_) out.push_back(r.get());
  for (auto& r : persistent_) out.push_back(r.get());
  std::stable_sort(out.begin(), out.end(), [](Object* a, Object* b) { return a->sort_order < b->sort_order; });
  return out;
}

namespace {
// Depth first, the object itself before its children. Without the inactive flag, an inactive
// object hides its whole subtree, as a destroyed one does in both modes.
Object* find_in(Object* o, std::string_view name, bool inactive) {
  if (o->destroyed() || (!inactive && !o->active_self())) return nullptr;
  if (o->name() == name) return o;
  for (auto& c : o->children())
    if (auto* f = find_in(c.get(), name, inactive)) return f;
  return nullptr;
}
}  // namespace

// A name with a slash is a path from a root, with the leading slash optional. If it fails under
// one root, the next root of that name is tried, unlike in resolve().
Object* SceneManager::find_any(std::string_view name_or_path) const {
  std::string_view p = name_or_path;
  if (p.find('/') != std::string_view::npos) {
    if (p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    for (auto* r : draw_roots())
      if (r->name() == first && !r->destroyed()) {
        Object* o = rest.empty() ? r : r->find_path(rest);
        if (o) return o;
      }
    return nullptr;
  }
  for (auto* r : draw_roots())
    if (auto* f = find_in(r, p, true)) return f;
  return nullptr;
}

// For a path, the one object find_any() gives is dropped if inactive. A bare name is searched with
// inactive subtrees left out from the start.
Object* SceneManager::find(std::string_view name_or_path) const {
  if (name_or_path.find('/') != std::string_view::npos) {
    Object* o = find_any(name_or_path);
    return o && o->active_in_hierarchy() ? o : nullptr;
  }
  for (auto* r : draw_roots())
    if (auto* f = find_in(r, name_or_path, false)) return f;
  return nullptr;
}

void SceneManager::queue_destroy(Object* o) { destroy_queue_.push_back(o); }

void SceneManager::flush_destroyed() {
  // on_destroy may destroy more objects: keep going until the queue is empty.
  while (!destroy_queue_.empty()) {
    auto batch = std::move(destroy_queue_);
    destroy_queue_.clear();
    for (Object* o : batch) {
      if (!o) continue;
      o->run_destroy();
      // Keep the memory until the next scene load so that held pointers stay testable.
      if (auto self = o->detach_from_parent()) graveyard_.push_back(std::move(self));
    }
  }
}

void SceneManager::end_of_frame() {
  flush_destroyed();
  if (!pending_scene_.empty()) {
    // Emptied before the load, so that a load_scene() call from an object that wakes is kept for
    // the next end of frame.
    std::string name = std::move(pending_scene_);
    pending_scene_.clear();
    load_scene_now(name);
  }
}

// Hands ownership to the caller: the object dies with the returned pointer unless that is stored
// again. Null if o is not a root.
std::unique_ptr<Object> SceneManager::take_root(Object* o) {
  for (auto* list : {&active_, &persistent_}) {
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == o; });
    if (it != list->end()) {
      auto self = std::move(*it);
      list->erase(it);
      return self;
    }
  }
  return nullptr;
}

void SceneManager::add_root(std::unique_ptr<Object> o, int scene_id) {
  o->set_parent_raw(nullptr);
  (scene_id ? persistent_ : active_).push_back(std::move(o));
}

// Works on roots only: for a child, take_root() finds nothing and nothing changes. The id is set
// through the whole subtree.
void SceneManager::make_persistent(Object* o) {
  if (o->scene_id == 1) return;
  auto self = take_root(o);
  if (!self) return;
  std::function<void(Object*)> mark = [&](Object* x) {
    x->scene_id = 1;
    for (auto& c : x->children()) mark(c.get());
  };
  mark(self.get());
  persistent_.push_back(std::move(self));
}

void SceneManager::collect_updatable(std::vector<Component*>& out) {
  for (auto* r : draw_roots()) r->collect_updatable(out);
}

// Both lists are destroyed before either is freed, so destroy code can still reach objects in the
// other one.
void SceneManager::unload_all() {
  for (auto& r : active_) r->run_destroy();
  for (auto& r : persistent_) r->run_destroy();
  active_.clear();
  persistent_.clear();
  graveyard_.clear();
  destroy_queue_.clear();
  pending_scene_.clear();
  active_name_.clear();
}

// Reaches the persistent objects as well as the current scene, since draw_roots() lists both.
void SceneManager::broadcast_pause(bool paused) {
  for (auto* r : draw_roots()) r->broadcast_pause(paused);
}
void SceneManager::broadcast_quit() {
  for (auto* r : draw_roots()) r->broadcast_quit();
}

}  // namespace engine
