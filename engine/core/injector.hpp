#pragma once
// The injector: scene instances bound under ids, injected into the fields that scripts mark
// with an id (Binder::inject). Scene scripts are injected after the scene's installers have
// bound their instances; scripts added at run time are injected when they are added.
// Bindings whose object has been destroyed are forgotten. Main thread only.
#include "engine/core/object.hpp"

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Injector {
 public:
  static Injector& instance();
  void bind(std::string id, Component* c);
  void bind(std::string id, Object* o);
  void unbind(std::string_view id);
  void clear();
  Component* component(std::string_view id) const;
  Object* object(std::string_view id) const;
  bool has(std::string_view id) const;
  // Fills every marked field of `c`; logs the ids it cannot satisfy.
  void inject(Component* c) const;

 private:
  struct Binding {
    Component* comp = nullptr;
    Object* obj = nullptr;
  };
  std::map<std::string, Binding, std::less<>> bindings_;
};

// A scene's installer: a script whose install_bindings() binds the scene's instances. The scene
// loader finds installers by type and runs them before any script of the scene is injected.
class Installer : public Component {
 public:
  virtual void install_bindings() = 0;
};

}  // namespace engine
