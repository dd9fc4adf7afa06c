/*
 * Binds the widgets' fields to scene-file keys and runs the calls that a scene attaches to buttons
 * and pointer triggers. read_persistent_calls() parses such a list during loading and queues its
 * targets in ctx.refs to be filled in later; click() and fire() then hand the list to
 * run_persistent_calls() before they raise their event. The parsers report trouble by returning a
 * message, and an empty string means success.
 */
#include "engine/ui/widgets.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

#include <nlohmann/json.hpp>

namespace engine {
using nlohmann::json;

namespace {
std::string value_from_json(const json& j, Value& out) {
  // Integers are tested before numbers in general because is_number() is true for both: 3 becomes
  // an int, 3.5 a float.
  if (j.is_boolean()) out = j.get<bool>();
  else if (j.is_number_integer()) out = j.get<int>();
  else if (j.is_number()) out = j.get<float>();
  else if (j.is_string()) out = j.get<std::string>();
  else if (j.is_null()) out = std::monostate{};
  else return "arguments are numbers, booleans, strings or null";
  return {};
}
}  // namespace

std::string read_persistent_calls(Component* self, std::vector<PersistentCall>& out, const json& j,
                                  SceneLoadContext& ctx) {
  if (!j.is_array()) return "expected a list of calls";
  out.clear();
  // Sized once up front, since the callbacks queued below keep the list's address and an index;
  // the list must stay in place, with its length, until they have run.
  out.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& c = j[i];
    const std::string at = ctx.where + "/" + std::to_string(i);
    // contains() comes before the lookup because operator[] on a const json object requires the
    // key to exist.
    if (!c.is_object() || !c.contains("method") || !c["method"].is_string())
      return "call " + std::to_string(i) + " needs a \"method\"";
    for (auto& [k, v] : c.items()) {
      (void)v;
      // An unlisted key fails the whole list, so a misspelt "arg" is reported instead of being
      // dropped.
      if (k != "target" && k != "method" && k != "args" && k != "component")
        return "call " + std::to_string(i) + ": unknown key \"" + k + "\"";
    }
    out[i].method = c["method"];
    if (c.contains("component")) {
      if (!c["component"].is_string()) return "call " + std::to_string(i) + ": component must be a type name";
      out[i].component = c["component"];
    }
    if (c.contains("args")) {
      if (!c["args"].is_array()) return "call " + std::to_string(i) + ": args must be a list";
      for (auto& a : c["args"]) {
        Value v;
        auto err = value_from_json(a, v);
        if (!err.empty()) return "call " + std::to_string(i) + ": " + err;
        out[i].args.push_back(v);
      }
    }
    std::string target = c.contains("target") && c["target"].is_string() ? c["target"].get<std::string>() : ".";
    auto* list = &out;
    ctx.refs.push_back({self, self->object(), target, at + "/target", [list, i](Object* o) -> std::string {
                          (*list)[i].target = o;
                          return {};
                        }});
  }
  return {};
}

void run_persistent_calls(const std::vector<PersistentCall>& calls) {
  // Copy: a call may change the list's owner.
  auto copy = calls;
  for (auto& c : copy) {
    // Tested just before each call, as an earlier one in the list may have destroyed this target.
    if (!alive(c.target)) continue;
    // With a component named, only that one is asked; otherwise call_first() looks for a taker on
    // the object. A call that finds no taker is logged and the rest go on.
    if (!c.component.empty()) {
      Component* comp = c.target->get_component_by_name(c.component);
      if (!comp) {
        log::error("script", "{}: no component {} for the call {}", c.target->path(), c.component, c.method);
        continue;
      }
      call(comp, c.method, c.args);
    } else if (!call_first(c.target, c.method, c.args).found) {
      log::warn("script", "{}: nothing answers {}", c.target->path(), c.method);
    }
  }
}

void Graphic::bind(Binder<Graphic>& b) {
  b.field<&Graphic::color>("color").field<&Graphic::raycast_target>("raycast_target");
}
void Image::bind(Binder<Image>& b) {
  b.field<&Image::src>("src").field<&Image::preserve_aspect>("preserve_aspect").field<&Image::corner_radius>("corner_radius");
}
void Text::bind(Binder<Text>& b) {
  b.field<&Text::text>("text")
      .field<&Text::font_size>("size")
      .custom("align", [](Text* t, const json& j, SceneLoadContext&) -> std::string {
        // json compares directly with a string literal, so a value of another type matches none of
        // these and gets the message.
        if (j == "left") t->align = HAlign::left;
        else if (j == "center") t->align = HAlign::center;
        else if (j == "right") t->align = HAlign::right;
        else return "align is \"left\", \"center\" or \"right\"";
        return {};
      })
      .custom("valign", [](Text* t, const json& j, SceneLoadContext&) -> std::string {
        if (j == "top") t->valign = VAlign::top;
        else if (j == "middle") t->valign = VAlign::middle;
        else if (j == "bottom") t->valign = VAlign::bottom;
        else return "valign is \"top\", \"middle\" or \"bottom\"";
        return {};
      })
      .field<&Text::line_spacing>("line_spacing")
      .field<&Text::wrap>("wrap");
}
void CanvasGroup::bind(Binder<CanvasGroup>& b) {
  b.field<&CanvasGroup::alpha>("alpha")
      .field<&CanvasGroup::interactable>("interactable")
      .field<&CanvasGroup::blocks_raycasts>("blocks_raycasts")
      .field<&CanvasGroup::ignore_parent_groups>("ignore_parent_groups");
}

bool Button::effectively_interactable() const {
  if (!interactable || !active_and_enabled()) return false;
  // Walks from the button's own object to the root. A group with ignore_parent_groups still
  // applies its own flag before it ends the walk; the groups above it no longer count.
  for (const Object* o = object(); o; o = o->parent()) {
    if (auto* g = o->get_component<CanvasGroup>()) {
      if (!g->interactable) return false;
      if (g->ignore_parent_groups) break;
    }
  }
  return true;
}

void Button::click() {
  if (!effectively_interactable()) return;
  // Calls bound in the scene run before the listeners added in code.
  run_persistent_calls(on_click_calls);
  on_click.invoke();
}

void Button::bind(Binder<Button>& b) {
  b.field<&Button::interactable>("interactable")
      .field<&Button::pressed_tint>("pressed_tint")
      .field<&Button::disabled_tint>("disabled_tint")
      .custom("on_click", [](Button* self, const json& j, SceneLoadContext& ctx) {
        return read_persistent_calls(self, self->on_click_calls, j, ctx);
      });
}

void PointerTrigger::fire(Vec2 p) {
  // A disabled or inactive trigger runs neither the scene's calls nor the event.
  if (!active_and_enabled()) return;
  run_persistent_calls(on_down_calls);
  on_pointer_down.invoke(p);
}

void PointerTrigger::bind(Binder<PointerTrigger>& b) {
  b.custom("on_down", [](PointerTrigger* self, const json& j, SceneLoadContext& ctx) {
    return read_persistent_calls(self, self->on_down_calls, j, ctx);
  });
}

}  // namespace engine
