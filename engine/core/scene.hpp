#pragma once
// Scenes and prefabs: JSON files under content/ ("scenes/<Name>.json", "prefabs/<name>.json"),
// loaded by name. A scene is built completely off-screen first; a file that is bad JSON, names an
// unknown type or field, or references a missing object is reported (file and place) and the
// scene is not started. Loading a scene destroys the objects of the previous one except those
// that survive scene loads. Main thread only.
//
// File format:
//   { "objects": [ OBJECT, ... ] }
//   OBJECT = { "name": "Menu", "active": true, "sort": 0, "rect": RECT,
//              "components": [ { "type": "Image", "enabled": true, <field>: <value>, ... } ],
//              "children": [ OBJECT, ... ] }
//          | { "include": "<prefab name>", "name": ..., "active": ..., "rect": ..., "children": [...] }
//   RECT = { "xywh": [x, y, w, h] }           top-left based box inside the parent
//        | { "fill": true } | { "fill": [left, top, right, bottom] }   stretch with insets
//        | { "anchor": [x, y], "anchor_max": [x, y], "pivot": [x, y], "pos": [x, y],
//            "size": [w, h], "scale": s | [sx, sy], "rot": degrees }
//   References are paths: "/Root/Child" from the scene's roots (then the persistent objects),
//   "Child/Leaf", "./Child" or "../Sibling" from the component's own object.
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class SceneLoadContext {
 public:
  std::string file;                   // content-relative file being read
  std::vector<std::string> errors;    // "file: /json/pointer: message"
  struct Ref {
    Component* self;
    Object* base;
    std::string path;
    std::string where;
    std::function<std::string(Object*)> set;
  };
  std::vector<Ref> refs;
  Component* current = nullptr;
  std::string where;                  // JSON pointer of the value being read
  std::vector<Object*> roots;         // roots of the tree being built
  int include_depth = 0;

  void fail(const std::string& at, const std::string& message);
  Object* resolve(const std::string& path, Object* base) const;
};

class SceneManager {
 public:
  static SceneManager& instance();

  // Loads a scene now. Returns false (and keeps the current scene) when its file is broken.
  bool load_scene_now(const std::string& name);
  // Loads a scene at the end of this frame (the usual way for scripts).
  void load_scene(const std::string& name);
  bool load_pending() const { return !pending_scene_.empty(); }
  const std::string& active_scene() const { return active_name_; }
  // Checks a scene file without loading it; returns the errors ("" entries none).
  std::vector<std::string> check_scene(const std::string& name);

  // Fired after a scene has loaded (objects awake), with its name.
  Event<const std::string&> scene_loaded;
  // Fired when a scene could not be loaded (no such scene, or a broken file), with its name; the
  // current scene stays. Scene changers listen to it so that nothing waits for a load that failed.
  Event<const std::string&> scene_load_failed;

  // Creates an instance of a prefab under `parent` (nullptr: a root of the active scene).
  Object* instantiate(const std::string& prefab, Object* parent = nullptr);
  // A new empty root object in the active scene.
  Object* create_root(std::string name);

  // Roots of the active scene (0) or the persistent scene (1).
  const std::vector<std::unique_ptr<Object>>& roots(int scene_id) const { return scene_id ? persistent_ : active_; }
  std::vector<std::unique_ptr<Object>>& roots_mut(int scene_id) { return scene_id ? persistent_ : active_; }
  // Every root in draw order: by sort order, the active scene before the persistent one.
  std::vector<Object*> draw_roots() const;

  // Finds an active object by name (depth-first) or by path "/Root/Child".
  Object* find(std::string_view name_or_path) const;
  // Like find, inactive objects included.
  Object* find_any(std::string_view name_or_path) const;
  template <typename T>
  T* find_component(bool include_inactive = false) const {
    for (auto* r : draw_roots())
      if (auto* t = r->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }

  // Engine internals.
  void queue_destroy(Object* o);
  void end_of_frame();  // destroys what was marked, then loads a pending scene
  std::unique_ptr<Object> take_root(Object* o);
  void add_root(std::unique_ptr<Object> o, int scene_id);
  void make_persistent(Object* o);
  void collect_updatable(std::vector<Component*>& out);
  void unload_all();  // tests: drop every scene, persistent ones too
  void broadcast_pause(bool paused);
  void broadcast_quit();

 private:
  bool build(const std::string& name, std::vector<std::unique_ptr<Object>>& out, SceneLoadContext& ctx);
  void activate(std::vector<std::unique_ptr<Object>>& roots, int scene_id);
  void flush_destroyed();

  std::string active_name_;
  std::string pending_scene_;
  std::vector<std::unique_ptr<Object>> active_;
  std::vector<std::unique_ptr<Object>> persistent_;
  std::vector<Object*> destroy_queue_;
  std::vector<std::unique_ptr<Object>> graveyard_;
};

// Reads a scene or prefab JSON object tree into `parent` (nullptr: roots in ctx.roots / out).
// Exposed for tools (the content checker).
bool read_object_tree(const std::filesystem::path& file, SceneLoadContext& ctx, std::vector<std::unique_ptr<Object>>& out);
// The same from the text of a file (fuzzing, tools).
bool read_object_tree_text(std::string_view text, SceneLoadContext& ctx, std::vector<std::unique_ptr<Object>>& out);

}  // namespace engine
