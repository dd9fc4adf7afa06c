#pragma once
// The single-instance pattern for scripts that exist once for the life of the app.
// Instance(): the recorded instance; else an active T in the loaded scenes becomes it; else a
// scene object "__" + the registered type name is created with a T, marked to survive scene
// loads, and becomes it. A T placed in a scene calls claim(this) when it wakes: a duplicate
// destroys its own object, the instance marks its object to survive scene loads.
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"

#include <string>
#include <typeinfo>

namespace engine {

template <typename T>
class Singleton {
 public:
  static T* Instance() {
    if (recorded()) return instance_;
    instance_ = SceneManager::instance().find_component<T>(false);
    serial_ = instance_ ? instance_->serial() : 0;
    if (instance_) return instance_;
    const TypeInfo* info = Registry::instance().find(std::type_index(typeid(T)));
    std::string name = "__" + (info ? info->name : std::string(typeid(T).name()));
    Object* o = SceneManager::instance().create_root(name);
    o->dont_destroy_on_load();
    instance_ = o->add_component<T>();
    serial_ = instance_->serial();
    return instance_;
  }
  static bool HasInstance() { return recorded(); }
  // Call from awake(): true when `self` is (now) the instance.
  static bool claim(T* self) {
    if (!recorded()) {
      // Another live T in the scenes is not recorded yet: the first to wake takes the role.
      instance_ = self;
      serial_ = self->serial();
    }
    if (instance_ != self) {
      log::info("script", "{}: a second instance on {} is removed", self->type_name(), self->object()->path());
      self->object()->destroy();
      return false;
    }
    if (self->object()->parent()) self->object()->set_parent(nullptr, true);
    self->object()->dont_destroy_on_load();
    return true;
  }
  // Forgets the instance (tests, and the instance's own on_destroy).
  static void reset() {
    instance_ = nullptr;
    serial_ = 0;
  }

 private:
  // The recorded instance still exists (and is the same component, not a new one at its address).
  static bool recorded() { return instance_ && alive(instance_) && instance_->serial() == serial_; }
  static inline T* instance_ = nullptr;
  static inline uint64_t serial_ = 0;
};

}  // namespace engine
