/*
 * Routes keys and text to the focused field and then to shortcut handlers, and lets a back key
 * press an on-screen button. Queued window events and the immediate calls meet in dispatch(), so
 * they follow the same rules. composition_ mirrors what the input method is building and decides
 * which keys are withheld from the field; focus changes clear it and switch SDL's text input. Back
 * keys are pressed through PointerInput, using its hit test.
 */
#include "engine/ui/keys.hpp"

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine {

// The derived part is already gone here, so blur() must only compare the pointer and call nothing
// on the target.
TextInputTarget::~TextInputTarget() {
  // A field that goes away must not stay focused.
  KeyInput::instance().blur(this);
}

KeyInput& KeyInput::instance() {
  static KeyInput k;
  return k;
}

void KeyInput::feed(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      // Held keys repeat only for deleting; a held shortcut acts once.
      if (e.key.repeat && e.key.keysym.sym != SDLK_BACKSPACE) return;
      queue_.push_back({Ev::Key, KeyCode(e.key.keysym.sym), {}});
      break;
    case SDL_TEXTINPUT: queue_.push_back({Ev::Text, 0, e.text.text}); break;
    case SDL_TEXTEDITING: queue_.push_back({Ev::Editing, 0, e.edit.text}); break;
    default: break;
  }
}

void KeyInput::process_queue() {
  auto evs = std::move(queue_);
  queue_.clear();
  for (auto& e : evs) dispatch(e);
}

// These three bypass the queue, so they act ahead of window events still waiting in it.
void KeyInput::press(KeyCode key) { dispatch({Ev::Key, key, {}}); }
void KeyInput::text(const std::string& utf8) { dispatch({Ev::Text, 0, utf8}); }
void KeyInput::compose(const std::string& utf8) { dispatch({Ev::Editing, 0, utf8}); }

void KeyInput::dispatch(const Ev& e) {
  switch (e.kind) {
    case Ev::Text:
      composition_.clear();
      if (focus_) {
        // The field drops its composition preview before the committed text arrives, so the two
        // are not shown together.
        focus_->on_text_editing("");
        if (!e.text.empty()) focus_->on_text_input(e.text);
      }
      return;
    case Ev::Editing:
      composition_ = e.text;
      if (focus_) focus_->on_text_editing(e.text);
      return;
    case Ev::Key: break;
  }
  if (focus_) {
    // While the input method composes, Enter, Backspace and Escape are its own.
    if (!composition_.empty() && (e.key == SDLK_RETURN || e.key == SDLK_KP_ENTER || e.key == SDLK_BACKSPACE ||
                                  e.key == SDLK_ESCAPE))
      return;
    // Of the keys the field leaves, 'm' (109) stops at the printable test below, while Escape (27)
    // goes on to the handlers.
    if (focus_->on_key(e.key)) return;
    // Printable keys are text for the field, never shortcuts.
    if (e.key >= 32 && e.key < 127) return;
  }
  // A handler may add or remove handlers: walk a copy.
  auto hs = handlers_;
  // A handler removed during this walk can still be called from the copy; one added waits for the
  // next key.
  for (auto& h : hs)
    if (h.fn && h.fn(e.key)) return;
}

void KeyInput::platform_text_input(bool on, Rect area) {
  // Without SDL video there is nothing to switch, yet focus and composition still work.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on) {
    SDL_Rect r{int(area.x), int(area.y), int(area.w), int(area.h)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void KeyInput::focus(TextInputTarget* t, Rect area) {
  // Focusing the same field again changes nothing, so a new area is ignored too.
  if (focus_ == t) return;
  focus_ = t;
  composition_.clear();
  platform_text_input(t != nullptr, area);
}

void KeyInput::blur(TextInputTarget* t) {
  // A late blur from an earlier field must not take the focus from its successor.
  if (!t || focus_ != t) return;
  focus_ = nullptr;
  composition_.clear();
  platform_text_input(false, {});
}

void KeyInput::add_handler(HandlerKey key, Handler h, bool in_front) {
  // A key has one entry at most; adding it again replaces the handler and moves it to the chosen
  // end.
  remove_handler(key);
  if (in_front) handlers_.insert(handlers_.begin(), {key, std::move(h)});
  else handlers_.push_back({key, std::move(h)});
}

void KeyInput::remove_handler(HandlerKey key) {
  std::erase_if(handlers_, [&](const Entry& e) { return e.key == key; });
}

void KeyInput::window_opened() {
  if (!focus_) platform_text_input(false, {});
}

void KeyInput::reset() {
  queue_.clear();
  focus_ = nullptr;
  composition_.clear();
}

KeyCode KeyInput::code_of(const std::string& name) {
  if (name.size() == 1) {
    const char c = name[0];
    // SDL letter codes are lower case: 'M' is 77 - 65 + 97 = 109, which is 'm'.
    if (c >= 'A' && c <= 'Z') return KeyCode(c - 'A' + 'a');
    if (c > 32 && c < 127) return KeyCode(c);
  }
  const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
  return k == SDLK_UNKNOWN ? 0 : KeyCode(k);
}

void BackKey::bind(Binder<BackKey>& b) { b.field<&BackKey::fallback>("fallback"); }

namespace {
void collect_back_keys(Object* o, std::vector<BackKey*>& out) {
  if (!o->active_self() || o->destroyed()) return;
  for (auto* k : o->get_components<BackKey>())
    if (k->enabled()) out.push_back(k);
  for (size_t i = 0; i < o->child_count(); ++i) collect_back_keys(o->child(i), out);
}

bool interactable(Object* o) {
  if (auto* b = o->get_component<Button>()) return b->effectively_interactable();
  return true;  // a pointer trigger has no such state
}
}  // namespace

bool press_back_key() {
  std::vector<BackKey*> keys;  // in draw order: later ones are on top
  for (auto* r : SceneManager::instance().draw_roots()) collect_back_keys(r, keys);
  auto& input = PointerInput::instance();
  // The ordinary keys are all tried before any fallback, so a close button wins even over a
  // fallback drawn above it.
  for (bool fallback : {false, true}) {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      BackKey* k = *it;
      if (k->fallback != fallback || !input.reachable(k->object())) continue;
      if (!interactable(k->object())) return false;
      // Logged before the tap, because the tap may destroy k.
      log::info("ui", "back key: {}", k->object()->path());
      input.tap(k->object()->world_center());
      return true;
    }
  }
  return false;
}

}  // namespace engine
