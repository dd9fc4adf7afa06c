#pragma once
// Keyboard input: key presses and typed text from the window (SDL key and text-input events)
// reach the game in the frame's input phase, like pointer events.
//
// One text field at a time may hold the focus (TextInputTarget). It gets committed text, the
// composition an input method is still building (kana being composed before the player commits
// them), and every key first; keys it leaves go to the app's shortcut handlers in the order they
// were added. While a field has the focus the platform's text input (and its input method) is
// on; without one it is off, so letters typed at the game are plain shortcut keys.
//
// BackKey marks a close or back button. press_back_key() taps the topmost one that a finger
// could reach right now (nothing covers it), so Escape takes the very path of the button; a
// "fallback" one (the menu button) is taken only when no other is showing. Main thread only.
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

#include <functional>
#include <string>
#include <vector>

union SDL_Event;

namespace engine {

class Object;

// Key codes are SDL's (SDLK_ESCAPE, SDLK_RETURN, 'm', ...).
using KeyCode = int;

class TextInputTarget {
 public:
  virtual ~TextInputTarget();
  // Committed text (one or more characters, UTF-8).
  virtual void on_text_input(const std::string& utf8) = 0;
  // The input method's composition so far; "" when it ends (committed or abandoned).
  virtual void on_text_editing(const std::string& /*composition*/) {}
  // A key press; true when the field took it.
  virtual bool on_key(KeyCode /*key*/) { return false; }
};

class KeyInput {
 public:
  static KeyInput& instance();

  // Window events: key down, text input and text editing are queued; others are ignored.
  void feed(const SDL_Event& e);
  void process_queue();
  bool has_pending() const { return !queue_.empty(); }

  // Immediate delivery (walkthrough steps, tests), the same paths as queued events.
  void press(KeyCode key);
  void text(const std::string& utf8);
  void compose(const std::string& utf8);

  // The focused field; `area` (canvas coordinates) is where the input method shows its box.
  void focus(TextInputTarget* t, Rect area = {});
  void blur(TextInputTarget* t);  // only when `t` holds the focus
  TextInputTarget* focused() const { return focus_; }
  const std::string& composition() const { return composition_; }

  // Shortcut handlers for keys no field took; the first that returns true ends the search. A
  // handler added in front is asked before the others (tests listening for every key).
  using Handler = std::function<bool(KeyCode)>;
  void add_handler(HandlerKey key, Handler h, bool in_front = false);
  void remove_handler(HandlerKey key);

  // Switches the platform's text input off until a field asks for it (once the window exists).
  void window_opened();
  void reset();  // tests: drop the focus, the queue and the composition (handlers stay)

  // A key's code from its name ("Escape", "Return", "m", "1"); 0 for an unknown name.
  static KeyCode code_of(const std::string& name);

 private:
  struct Ev {
    enum Kind { Key, Text, Editing } kind;
    KeyCode key = 0;
    std::string text;
  };
  void dispatch(const Ev& e);
  void platform_text_input(bool on, Rect area);
  std::vector<Ev> queue_;
  TextInputTarget* focus_ = nullptr;
  std::string composition_;
  struct Entry {
    HandlerKey key;
    Handler fn;
  };
  std::vector<Entry> handlers_;
};

// Marks a back or close button for the Escape key (press_back_key).
class BackKey : public Component {
 public:
  MZ_SCRIPT(BackKey, engine::Component);
  bool fallback = false;  // taken only when no other back key is showing
  static void bind(Binder<BackKey>& b);
};

// Taps the topmost reachable BackKey (see the header comment). False when there was none, or the
// one on top is not interactable right now (then nothing below it is pressed either).
bool press_back_key();

}  // namespace engine
