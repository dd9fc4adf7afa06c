// Keyboard input: window events (SDL key, text-input and text-editing events, pushed through
// SDL's own queue) reach the focused field, printable keys never become shortcuts while a field
// types, an input method's composition keeps Enter and Backspace; and Escape's back keys: the
// topmost reachable one is pressed, a covered one is not, the fallback only when nothing else shows.
#include "engine/ui/keys.hpp"
#include "engine/ui/widgets.hpp"
#include "support/engine_fixture.hpp"

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Field : TextInputTarget {
  std::vector<std::string> got;
  void on_text_input(const std::string& t) override { got.push_back("text:" + t); }
  void on_text_editing(const std::string& t) override { got.push_back("edit:" + t); }
  bool on_key(KeyCode k) override {
    if (k != SDLK_RETURN && k != SDLK_BACKSPACE) return false;
    got.push_back(k == SDLK_RETURN ? "enter" : "delete");
    return true;
  }
};

class KeyInputTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    KeyInput::instance().reset();
    KeyInput::instance().add_handler({this, "test"}, [this](KeyCode k) {
      shortcuts.push_back(k);
      return true;
    }, /*in_front=*/true);
  }
  void TearDown() override {
    KeyInput::instance().remove_handler({this, "test"});
    KeyInput::instance().reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EngineFixture::TearDown();
  }
  // Pushes the events through SDL's queue and hands what comes out to the game, as the window does.
  void deliver(std::vector<SDL_Event> evs) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (auto& e : evs) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    SDL_Event e;
    while (SDL_PollEvent(&e)) KeyInput::instance().feed(e);
    KeyInput::instance().process_queue();
  }
  static SDL_Event key(SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
  }
  static SDL_Event text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    return e;
  }
  static SDL_Event editing(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, t, sizeof e.edit.text - 1);
    return e;
  }
  std::vector<KeyCode> shortcuts;
};

TEST_F(KeyInputTest, AnInputMethodsKanaReachTheFocusedField) {
  Field f;
  KeyInput::instance().focus(&f);
  // Typing "natsu" in a Japanese input method: the composition grows, Enter commits it (that
  // Enter is the input method's own), then the committed kana arrive as text.
  deliver({editing("n"), editing("な"), editing("なt"), editing("なつ"), key(SDLK_RETURN), text("なつ")});
  EXPECT_EQ(f.got, (std::vector<std::string>{"edit:n", "edit:な", "edit:なt", "edit:なつ", "edit:", "text:なつ"}));
  f.got.clear();
  deliver({key(SDLK_RETURN), key(SDLK_BACKSPACE)});
  EXPECT_EQ(f.got, (std::vector<std::string>{"enter", "delete"}));
  EXPECT_TRUE(shortcuts.empty());
}

TEST_F(KeyInputTest, KeysAFieldLeavesGoToTheShortcutsButLettersNever) {
  Field f;
  KeyInput::instance().focus(&f);
  deliver({key(SDLK_m), key(SDLK_1), key(SDLK_ESCAPE)});
  EXPECT_EQ(shortcuts, std::vector<KeyCode>{SDLK_ESCAPE}) << "letters and digits are the field's text";
  KeyInput::instance().blur(&f);
  shortcuts.clear();
  deliver({key(SDLK_m), key(SDLK_m, true), text("m")});
  EXPECT_EQ(shortcuts, std::vector<KeyCode>{SDLK_m}) << "a held key acts once; text without a field goes nowhere";
  EXPECT_TRUE(f.got.empty());
}

TEST_F(KeyInputTest, AFieldThatGoesAwayLeavesNoFocusBehind) {
  {
    Field f;
    KeyInput::instance().focus(&f);
    EXPECT_EQ(KeyInput::instance().focused(), &f);
  }
  EXPECT_EQ(KeyInput::instance().focused(), nullptr);
  deliver({text("あ")});  // nothing to crash into
}

TEST_F(KeyInputTest, KeyNamesAsWalkthroughsWriteThem) {
  EXPECT_EQ(KeyInput::code_of("Escape"), SDLK_ESCAPE);
  EXPECT_EQ(KeyInput::code_of("Return"), SDLK_RETURN);
  EXPECT_EQ(KeyInput::code_of("M"), SDLK_m);
  EXPECT_EQ(KeyInput::code_of("1"), SDLK_1);
  EXPECT_EQ(KeyInput::code_of("NoSuchKey"), 0);
}

class BackKeyTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // A menu button (the fallback), a window with its close button, a dialog over the window with
    // its own, and a veil that may cover everything.
    write_content("scenes/B.json", R"({"objects": [
      {"name": "Menu", "rect": {"xywh": [500, 1000, 100, 100]},
       "components": [{"type": "Image"}, {"type": "Button"}, {"type": "BackKey", "fallback": true}]},
      {"name": "Window", "active": false, "rect": {"xywh": [0, 0, 640, 900]}, "components": [{"type": "Image"}],
       "children": [{"name": "Close", "rect": {"xywh": [540, 20, 80, 80]},
                     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "BackKey"}]}]},
      {"name": "Dialog", "active": false, "rect": {"xywh": [100, 300, 440, 400]}, "components": [{"type": "Image"}],
       "children": [{"name": "No", "rect": {"xywh": [20, 300, 160, 80]},
                     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "BackKey"}]}]},
      {"name": "Veil", "active": false, "rect": {"fill": true}, "components": [{"type": "Image"}]}
    ]})");
    ASSERT_TRUE(load("B"));
    for (const char* p : {"/Menu", "/Window/Close", "/Dialog/No"})
      find(p)->get_component<Button>()->on_click.add([this, p] { pressed.push_back(p); });
    frames(1);
  }
  void show(const char* p, bool on) { find(p)->set_active(on); }
  std::vector<std::string> pressed;
};

TEST_F(BackKeyTest, EscapePressesTheTopmostReachableBackKey) {
  struct Case {
    const char* what;
    bool window, dialog, veil;
    bool dialog_button_off;
    const char* expected;  // nullptr: nothing pressed
  } cases[] = {
      {"nothing open: the menu button", false, false, false, false, "/Menu"},
      {"a window: its close button", true, false, false, false, "/Window/Close"},
      {"a dialog over the window: the dialog's", true, true, false, false, "/Dialog/No"},
      {"the dialog's button switched off: nothing below is pressed", true, true, false, true, nullptr},
      {"everything veiled: nothing", true, true, true, false, nullptr},
      {"only the veil: not even the menu", false, false, true, false, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    show("/Window", c.window);
    show("/Dialog", c.dialog);
    show("/Veil", c.veil);
    find("/Dialog/No")->get_component<Button>()->interactable = !c.dialog_button_off;
    frames(1);
    pressed.clear();
    const bool any = press_back_key();
    EXPECT_EQ(any, c.expected != nullptr);
    if (c.expected) EXPECT_EQ(pressed, std::vector<std::string>{c.expected});
    else EXPECT_TRUE(pressed.empty());
  }
}

}  // namespace
}  // namespace engine
