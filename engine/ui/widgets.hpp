#pragma once
// The interface toolkit's components: images, texts, buttons, canvas groups, pointer triggers and
// clipping masks. They hold what the renderer draws and what the pointer hits; the render layer
// draws them in hierarchy order.
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/align.hpp"

#include <string>
#include <vector>

namespace engine {

// A call bound in a scene file: {"target": "/Path", "method": "Name", "args": [...],
// "component": "Type" (optional: the first component with the method otherwise)}.
struct PersistentCall {
  Object* target = nullptr;
  std::string component;
  std::string method;
  Args args;
};
// Reads a list of persistent calls (targets resolved after the scene is built).
std::string read_persistent_calls(Component* self, std::vector<PersistentCall>& out, const nlohmann::json& j,
                                  SceneLoadContext& ctx);
void run_persistent_calls(const std::vector<PersistentCall>& calls);

// Something drawn that the pointer can hit.
class Graphic : public Component {
 public:
  MZ_SCRIPT(Graphic, engine::Component);
  Color color = Color::white();
  bool raycast_target = true;
  static void bind(Binder<Graphic>& b);
};

class Image : public Graphic {
 public:
  MZ_SCRIPT(Image, Graphic);
  std::string src;            // content-relative path of a PNG or SVG ("art/bg/A.svg"); "" fills with colour
  bool preserve_aspect = false;
  float corner_radius = 0;    // for colour fills: rounded corners
  static void bind(Binder<Image>& b);
};


class Text : public Graphic {
 public:
  MZ_SCRIPT(Text, Graphic);
  Text() { raycast_target = false; }
  std::string text;          // rich text: <color=#rrggbb>, <size=N>
  float font_size = 28;
  HAlign align = HAlign::left;
  VAlign valign = VAlign::top;
  float line_spacing = 1.25f;
  bool wrap = true;
  int visible_chars = -1;   // >= 0: only the first characters show (typewriter)
  static void bind(Binder<Text>& b);
};

// Multiplies the alpha of its subtree; can make buttons non-interactable and let the pointer
// pass through.
class CanvasGroup : public Component {
 public:
  MZ_SCRIPT(CanvasGroup, engine::Component);
  float alpha = 1;
  bool interactable = true;
  bool blocks_raycasts = true;
  bool ignore_parent_groups = false;
  static void bind(Binder<CanvasGroup>& b);
};

// Clips the drawing and the pointer hits of its subtree to its rectangle (scroll views).
class RectMask : public Component {
 public:
  MZ_SCRIPT(RectMask, engine::Component);
  static void bind(Binder<RectMask>&) {}
};

// A button: clicked when the pointer goes down and up on it while it is interactable.
class Button : public Component {
 public:
  MZ_SCRIPT(Button, engine::Component);
  bool interactable = true;
  Event<> on_click;
  std::vector<PersistentCall> on_click_calls;
  Color pressed_tint{0.85f, 0.85f, 0.85f, 1};
  Color disabled_tint{0.6f, 0.6f, 0.6f, 0.7f};
  bool pressed = false;  // drawn darker while held
  // Interactable here and in every canvas group above it.
  bool effectively_interactable() const;
  void click();  // what a completed tap does (also used by tests)
  static void bind(Binder<Button>& b);
};

// Pointer-down trigger: fires when the pointer goes down on the object (or a child that no
// other handler takes).
class PointerTrigger : public Component {
 public:
  MZ_SCRIPT(PointerTrigger, engine::Component);
  Event<Vec2> on_pointer_down;
  std::vector<PersistentCall> on_down_calls;
  void fire(Vec2 p);
  static void bind(Binder<PointerTrigger>& b);
};

// Something that wants drags (scroll views). Pointer-down hits inside it are given to the
// inner handler as usual; when the pointer moves far enough the drag goes to this handler.
class DragHandler : public Component {
 public:
  virtual void on_begin_drag(Vec2) {}
  virtual void on_drag(Vec2 /*pos*/, Vec2 /*delta*/) {}
  virtual void on_end_drag(Vec2) {}
  // A press and release without a drag in between, over this handler (a tap on a web page).
  virtual void on_tap(Vec2) {}
  // The mouse wheel over this handler: `lines` > 0 scrolls towards the top.
  virtual void on_wheel(Vec2 /*pos*/, float /*lines*/) {}
};

// The full-screen tinted cover drawn over everything else each frame (fades draw with it).
// Alpha 0 draws nothing.
struct ScreenCover {
  static inline Color color = Color::clear();
  // Roots with this sort order or higher are drawn over the cover: a full-screen video ad plays
  // while a scene change keeps the screen covered.
  static constexpr int kDrawnAboveSortOrder = 10000;
};

// Registers the engine's own component types.
void register_engine_types();

}  // namespace engine
