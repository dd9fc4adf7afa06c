// The stage scene's menu, tutorial overlay and input dialogs on the real "Game" scene: the sound
// switch (both buttons toggle, the setting is saved at once and survives leaving the stage), retry
// reloads the same stage, the tutorial closes the menu and lies over everything, page moves block
// the buttons, the soft keyboard's limit, delete, answers and its physical-keyboard path, the
// date dial's fifth digit, the confirmation's callbacks, the result window's stage number, Escape
// and M; and a muted game started again is silent from its first frame.
#include "support/stage_scene.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/keys.hpp"
#include "game/scenes/menu.hpp"
#include "game/scenes/result_window.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/scenes/tutorial.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/util/input_dialogs.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace stage_testing {
namespace {

// Prefix of the paths under the menu window; the cases append the child they need.
constexpr const char* kMenu = "/Canvas/MenuWindow";

// The last stage, not built yet: it starts on its screen with nothing in the way.
constexpr int kBareStage = 12;

// Opens the bare stage for each case and offers shortcuts to the menu, the dialogs and the
// tutorial. The shortcuts look objects up again on each call, because a retry or a scene change
// replaces them.
class MenuScene : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    // The key input is one shared instance, so focus or state left by an earlier case is dropped
    // before the stage's own scripts start using it.
    engine::KeyInput::instance().reset();
    // A stage not built yet opens without a conversation over the screen.
    start_stage(kBareStage);
  }
  void TearDown() override {
    engine::KeyInput::instance().reset();
    StageScene::TearDown();
  }
  engine::Button* button(const std::string& path) const {
    engine::Object* o = find(path);
    // Gives null both for a missing object and for an object without a Button; `click` turns that
    // null into a test failure that names the path.
    return o ? o->get_component<engine::Button>() : nullptr;
  }
  // What a completed tap on the button does (also for a button the scene keeps hidden).
  void click(const std::string& path) {
    auto* b = button(path);
    ASSERT_NE(b, nullptr) << path;
    // This calls the button directly, with no raycast, so a covering window cannot swallow it.
    // Cases that care about what lies on top use `tap` instead.
    b->click();
  }
  void open_menu() {
    gc()->MenuWindowShow();
    frames(1);
    ASSERT_TRUE(shown(kMenu));
  }
  std::string mute_setting() const { return engine::Prefs::instance().get_string("MUTESETTING", "OFF"); }
  // What the preference file says (the setting is saved at once, not at the end of the run).
  std::string saved_mute_setting() const {
    // A second Prefs object reads the folder afresh, so a value held only in the running
    // instance's memory does not count. The default "(missing)" differs from both "ON" and "OFF",
    // so an unsaved setting cannot pass for either.
    engine::Prefs saved;
    saved.set_folder(data_dir);
    return saved.get_string("MUTESETTING", "(missing)");
  }
  bool run_until_scene(const std::string& name, float seconds) {
    // Seconds are turned into frames at 60 a second: 5 gives up to 300 frames.
    for (int i = 0; i < int(seconds * 60); ++i) {
      // The name alone is not enough: with another load still pending, the active scene is about
      // to be replaced.
      if (engine::SceneManager::instance().active_scene() == name && !engine::SceneManager::instance().load_pending()) return true;
      frames(1);
    }
    return false;
  }
  game::SoftKeyboard* keyboard() const { return gc()->softKeyboard; }
  game::DateInputDialog* dial() const { return find("/Canvas/DateInputDialog")->get_component<game::DateInputDialog>(); }
  game::Tutotial* tutorial() const {
    engine::Object* t = find("/Canvas/Tutorial");
    return t ? t->get_component<game::Tutotial>() : nullptr;
  }
};

// ---------------------------------------------------------------- the sound switch
TEST_F(MenuScene, BothSoundButtonsToggleAndTheSettingIsSavedAtOnce) {
  // The four rows pair each button with each starting state; `before` and `after` are values of
  // the MUTESETTING preference, where "ON" means muted.
  struct Case {
    const char* button;
    const char* before;
    const char* after;
  } cases[] = {
      {"SoundonBtn", "OFF", "ON"},
      {"SoundoffBtn", "OFF", "ON"},  // the hidden one toggles as well: neither forces a state
      {"SoundonBtn", "ON", "OFF"},
      {"SoundoffBtn", "ON", "OFF"},
  };
  open_menu();
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " with " + c.before);
    // The rows run on one stage, so each inherits the setting the last one left. After the first
    // row it is "ON", and this toggle brings it back to the "OFF" the second row starts from.
    if (mute_setting() != c.before) game::ToggleSoundSetting();
    // One of the two buttons is hidden in either state; it is shown by hand so the row can press
    // it. The checks below then prove the menu hid and showed the right ones again.
    find(std::string(kMenu) + "/Card/" + c.button)->set_active(true);
    click(std::string(kMenu) + "/Card/" + c.button);
    EXPECT_EQ(mute_setting(), c.after);
    EXPECT_EQ(saved_mute_setting(), c.after);
    // The sound manager has to follow the setting at once, not only the stored text.
    EXPECT_EQ(game::SoundManager::Instance()->isPause, std::string(c.after) == "ON");
    // The switch shows the state the sound is now in.
    EXPECT_EQ(shown(std::string(kMenu) + "/Card/SoundoffBtn"), std::string(c.after) == "ON");
    EXPECT_EQ(shown(std::string(kMenu) + "/Card/SoundonBtn"), std::string(c.after) == "OFF");
  }
}

TEST_F(MenuScene, MutingSurvivesLeavingTheStageAndComingBack) {
  open_menu();
  // This button is the one on view while sound is on, so pressing it mutes.
  click(std::string(kMenu) + "/Card/SoundonBtn");
  ASSERT_EQ(mute_setting(), "ON");
  click(std::string(kMenu) + "/Card/StageselectBtn");
  ASSERT_TRUE(run_until_scene(game::scene_names::StageSelect, 5));
  start_stage(kBareStage);
  EXPECT_EQ(mute_setting(), "ON");
  // Checked before the menu opens, so the menu's own scripts cannot be what restored the mute.
  EXPECT_TRUE(game::SoundManager::Instance()->isPause);
  open_menu();
  EXPECT_TRUE(shown(std::string(kMenu) + "/Card/SoundoffBtn"));
}

// ---------------------------------------------------------------- retry, title, tutorial
TEST_F(MenuScene, RetryAsksFirstThenReloadsTheSameStage) {
  open_menu();
  // The tile only opens the confirmation window; nothing reloads until its OK is pressed.
  click(std::string(kMenu) + "/Card/RetryTile");
  ASSERT_TRUE(shown(std::string(kMenu) + "/HajimekaraWindow"));
  click(std::string(kMenu) + "/HajimekaraWindow/Card/RetryNG");
  EXPECT_FALSE(shown(std::string(kMenu) + "/HajimekaraWindow"));
  EXPECT_TRUE(shown(kMenu)) << "cancelling keeps the menu";

  click(std::string(kMenu) + "/Card/RetryTile");
  // The scene name is the same before and after a retry, so only the end of this controller shows
  // that the scene was really replaced.
  game::GameController* before = gc();
  click(std::string(kMenu) + "/HajimekaraWindow/Card/RetryOK");
  // No frame has run since the click, so the buttons must be switched off by the click itself.
  // Otherwise a quick second tap could ask for another load.
  EXPECT_FALSE(button(std::string(kMenu) + "/HajimekaraWindow/Card/RetryOK")->interactable) << "a second tap does nothing";
  EXPECT_FALSE(button(std::string(kMenu) + "/HajimekaraWindow/Card/RetryNG")->interactable);
  // Waits at most 300 frames and stops as soon as the old controller is gone; the assertion after
  // the loop tells that from running out of frames.
  for (int i = 0; i < 300 && engine::alive(before); ++i) frames(1);
  ASSERT_FALSE(engine::alive(before)) << "the stage scene was not loaded again";
  EXPECT_EQ(engine::SceneManager::instance().active_scene(), game::scene_names::Game);
  EXPECT_EQ(game::StageManager::Instance()->stageno, kBareStage);
  advance(2.f);
  // The stage loader ran again for the stage.
  const std::string log = logs();
  const std::string line = "init_stagequery === " + std::to_string(kBareStage);
  size_t runs = 0;
  // Each search starts one character past the last match, so every occurrence in the log is
  // counted once.
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++runs;
  // One run comes from the stage start in SetUp and the other from the retry.
  EXPECT_EQ(runs, 2u);
}

TEST_F(MenuScene, TheTitleButtonTakesOneTap) {
  open_menu();
  // The checks that follow come before any frame, while the old scene is still there to be
  // inspected.
  click(std::string(kMenu) + "/Card/TitleBtn");
  // Title, retry (the confirmation's OK) and hint are switched off before the title loads.
  EXPECT_FALSE(button(std::string(kMenu) + "/Card/TitleBtn")->interactable);
  EXPECT_FALSE(button(std::string(kMenu) + "/Card/HintBtn")->interactable);
  // This button lies in a confirmation window that was never opened here, yet it must be off too,
  // or a retry could compete with the title load.
  EXPECT_FALSE(button(std::string(kMenu) + "/HajimekaraWindow/Card/RetryOK")->interactable);
  EXPECT_TRUE(run_until_scene(game::scene_names::Title, 5));
}

TEST_F(MenuScene, HintsOpenedFromTheMenuCloseBackIntoTheMenu) {
  open_menu();
  click(std::string(kMenu) + "/Card/HintBtn");
  frames(1);
  ASSERT_TRUE(shown("/Canvas/HintWindow"));
  // Closing the hints must know they were opened from the menu: it leaves the menu up and the
  // objects behind it hidden.
  gc()->HintWindowClose();
  frames(1);
  EXPECT_FALSE(shown("/Canvas/HintWindow"));
  EXPECT_TRUE(shown(kMenu)) << "the player is back in the menu";
  // The list may hold objects that are no longer alive, so each is tested before use.
  for (auto* o : gc()->MenuHiddenObjects)
    if (engine::alive(o)) EXPECT_FALSE(o->active_self()) << o->path() << " stays covered while the menu is open";
  // Closing the menu then brings them back.
  gc()->MenuWindowClose();
  frames(1);
  for (auto* o : gc()->MenuHiddenObjects)
    if (engine::alive(o)) EXPECT_TRUE(o->active_self()) << o->path();
}

TEST_F(MenuScene, TheTutorialClosesTheMenuAndLiesOverEverything) {
  // An up window is open when the player goes to the menu.
  go(0, 0);
  ASSERT_TRUE(tap(std::string(kContent) + "/A/a_senpuki"));
  advance(0.6f);
  // Makes sure the up window really opened; without it the tutorial would have only the menu to
  // cover.
  ASSERT_FALSE(uw()->LIFO.empty());
  open_menu();
  click(std::string(kMenu) + "/Card/ThutorialBtn");
  frames(1);
  EXPECT_FALSE(shown(kMenu));
  ASSERT_NE(tutorial(), nullptr);
  EXPECT_EQ(tutorial()->page(), 1);
  // The raycast returns what a tap at this point would reach. The tutorial itself or any of its
  // descendants will do, while anything else would mean another window lies above it.
  engine::Object* hit = engine::PointerInput::instance().raycast({320, 600});
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(find("/Canvas/Tutorial")->is_ancestor_of(hit) || hit == find("/Canvas/Tutorial")) << hit->path();
  // Its close button ends it.
  ASSERT_TRUE(tap("/Canvas/Tutorial/Card/closebtn"));
  // The overlay is destroyed, not hidden, and is looked for only after a frame has passed.
  frames(1);
  EXPECT_EQ(find("/Canvas/Tutorial"), nullptr);
}

TEST_F(MenuScene, APageMoveBlocksTheButtonsThatCouldStartAnother) {
  // The patterns are opened one at a time, each destroyed and followed by a frame, so that
  // `tutorial()` finds the new overlay and not the one before it.
  gc()->TutotialShow3();
  frames(1);
  ASSERT_NE(tutorial(), nullptr);
  EXPECT_EQ(tutorial()->page(), 3) << "the third pattern opens at page 3";
  tutorial()->obj().destroy();
  frames(1);

  gc()->TutotialShow2();
  frames(1);
  EXPECT_EQ(tutorial()->page(), 2);
  EXPECT_FALSE(shown("/Canvas/Tutorial/Card/Viewport/Strip/Page2/nextbtn2")) << "the second pattern offers no third page";
  tutorial()->obj().destroy();
  frames(1);

  gc()->TutotialShow();
  frames(1);
  EXPECT_FALSE(tutorial()->nextbtn->interactable) << "the first pattern offers page 1 alone";
  // The first pattern locks the next button, so it is unlocked by hand to get a page move started.
  tutorial()->nextbtn->interactable = true;
  // Next, then at once back and close: both are blocked until the 0.1 s move has ended.
  tutorial()->nextbtn->click();
  // This and the two clicks after it arrive with no frame in between, while the first move is
  // still under way. If they got through, the page would go on to 3, step back to 1, or the
  // overlay would close.
  tutorial()->nextbtn->click();
  tutorial()->prevbtn->click();
  tutorial()->closebtn->click();
  // Twice the length of the move, so it has surely ended before the state is checked.
  advance(0.2f);
  ASSERT_NE(tutorial(), nullptr) << "close was blocked during the move";
  EXPECT_EQ(tutorial()->page(), 2);
  // The strip must rest exactly on the second page's position, not part of the way there.
  EXPECT_FLOAT_EQ(tutorial()->bgFrame->rect().pos.x, game::Tutotial::kPage2);
  EXPECT_TRUE(tutorial()->prevbtn->interactable && tutorial()->closebtn->interactable) << "unblocked when it ends";
}

// ---------------------------------------------------------------- Escape and M
TEST_F(MenuScene, EscapeClosesTheTopWindowAndOpensTheMenuWhenNothingIsOpen) {
  // Each press takes one step back: up window, then menu open, then the confirmation, then the
  // menu itself. The assertions between them show that no press closes two layers.
  auto& keys = engine::KeyInput::instance();
  go(0, 0);
  ASSERT_TRUE(tap(std::string(kContent) + "/A/a_senpuki"));
  advance(0.6f);
  ASSERT_FALSE(uw()->LIFO.empty());
  keys.press(SDLK_ESCAPE);
  // Gives the up window time to close before its stack is checked.
  advance(0.6f);
  EXPECT_TRUE(uw()->LIFO.empty()) << "Escape took the up window's back button";
  keys.press(SDLK_ESCAPE);
  frames(1);
  EXPECT_TRUE(shown(kMenu)) << "with nothing open Escape opens the menu";
  EXPECT_FALSE(shown("/Canvas/UI/MoveArea"));
  click(std::string(kMenu) + "/Card/RetryTile");
  // The confirmation is the topmost layer, so this press cancels it and must leave the menu
  // beneath it open.
  keys.press(SDLK_ESCAPE);
  EXPECT_FALSE(shown(std::string(kMenu) + "/HajimekaraWindow"));
  EXPECT_TRUE(shown(kMenu));
  keys.press(SDLK_ESCAPE);
  frames(1);
  EXPECT_FALSE(shown(kMenu));
  EXPECT_TRUE(shown("/Canvas/UI/MoveArea")) << "closed the way the close button closes it";
}

TEST_F(MenuScene, MTogglesTheSoundAndTheMenusSwitchFollows) {
  auto& keys = engine::KeyInput::instance();
  // The first press comes with the menu closed and the second with it open: the switch has to be
  // right when the menu opens and also change while it is on view.
  keys.press(SDLK_m);
  EXPECT_EQ(saved_mute_setting(), "ON");
  open_menu();
  EXPECT_TRUE(shown(std::string(kMenu) + "/Card/SoundoffBtn"));
  keys.press(SDLK_m);
  EXPECT_EQ(saved_mute_setting(), "OFF");
  EXPECT_TRUE(shown(std::string(kMenu) + "/Card/SoundonBtn"));
}

// ---------------------------------------------------------------- the soft keyboard
struct Answers {
  // Counters instead of flags, so a callback that runs twice shows up as 2.
  int right = 0, wrong = 0;
};

TEST_F(MenuScene, TheKeyboardStopsAtEightCharactersAndDeletesTheLast) {
  ASSERT_NE(keyboard(), nullptr);
  Answers a;
  keyboard()->ShowKeyboard("あいことばは？", "なつ", [&] { ++a.right; }, [&] { ++a.wrong; });
  frames(1);
  ASSERT_TRUE(keyboard()->obj().active_in_hierarchy());
  // The first key is pressed repeatedly because identical characters leave the length as the only
  // thing that can stop the input.
  engine::Button* key = keyboard()->inputKeyList[0];  // "あ"
  for (int i = 0; i < 8; ++i) {
    key->click();
    frames(1);  // the sound queue starts one effect a frame
  }
  EXPECT_EQ(keyboard()->typed(), "ああああああああ");
  key->click();
  EXPECT_EQ(keyboard()->typed(), "ああああああああ") << "a ninth character is not added";
  // The loop ran a frame after each accepted key, which let the sounds drain. No frame follows the
  // ninth click, so a sound it queued would still be here.
  EXPECT_TRUE(queued_se().empty()) << "and plays no sound";
  keyboard()->deleteButton->click();
  // A character is three bytes here, so the delete must cut 24 bytes to 21; removing a single byte
  // would leave broken UTF-8.
  EXPECT_EQ(keyboard()->typed(), "あああああああ");
  EXPECT_EQ(keyboard()->inputLabel->text, "あああああああ");
  // Ten deletes on seven characters: the last three meet an empty field.
  for (int i = 0; i < 10; ++i) keyboard()->OnInputDelete();
  EXPECT_EQ(keyboard()->typed(), "") << "deleting an empty field is harmless";
  // Typing and deleting alone must not answer the question.
  EXPECT_EQ(a.right + a.wrong, 0);
}

TEST_F(MenuScene, EnterAnswersOnceThenTheKeyboardIsEmptyAndHidden) {
  // The rows cover an exact match, a match with a trailing space, a wrong word and an empty field,
  // which counts as a wrong answer instead of being ignored.
  struct Case {
    const char* typed;
    int right, wrong;
  } cases[] = {{"なつ", 1, 0}, {"なつ ", 1, 0}, {"あつ", 0, 1}, {"", 0, 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Answers a;
    // The same keyboard is opened again for each row, so a word left over from the previous one
    // would spoil the result.
    keyboard()->ShowKeyboard("あいことばは？", "なつ", [&] { ++a.right; }, [&] { ++a.wrong; });
    frames(1);
    engine::KeyInput::instance().text(c.typed);  // spaces are not typed
    keyboard()->enterButton->click();
    EXPECT_EQ(a.right, c.right);
    EXPECT_EQ(a.wrong, c.wrong);
    EXPECT_FALSE(keyboard()->obj().active_self());
    EXPECT_EQ(keyboard()->typed(), "");
    EXPECT_EQ(keyboard()->inputTargetLabel->text, "");
    // The question was dropped with the first answer, so this call has no callback left to run and
    // the sum stays 1.
    keyboard()->OnInputEnter();
    EXPECT_EQ(a.right + a.wrong, 1) << "a second enter does nothing";
  }
}

TEST_F(MenuScene, KanaFromAnInputMethodReachTheKeyboardThroughSdlEvents) {
  // SDL's event queue has to be running before events can be pushed to it and polled back.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  auto deliver = [](std::vector<SDL_Event> evs) {
    // Events left in the queue by something else would mix into the batch, so they are dropped
    // first.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (auto& e : evs) SDL_PushEvent(&e);
    SDL_Event e;
    while (SDL_PollEvent(&e)) engine::KeyInput::instance().feed(e);
    // The whole batch is fed before it is processed. That lets the input code see an Enter
    // together with the text that follows it and judge the two as one action.
    engine::KeyInput::instance().process_queue();
  };
  auto ev = [](Uint32 type, const char* t, SDL_Keycode k = 0) {
    SDL_Event e{};
    e.type = type;
    // The copy stops one byte short of the field, which leaves room for the terminator.
    if (type == SDL_TEXTINPUT) std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    if (type == SDL_TEXTEDITING) std::strncpy(e.edit.text, t, sizeof e.edit.text - 1);
    if (type == SDL_KEYDOWN) e.key.keysym.sym = k;
    return e;
  };
  Answers a;
  keyboard()->ShowKeyboard("あいことばは？", "なつ", [&] { ++a.right; }, [&] { ++a.wrong; });
  frames(1);
  // Showing the keyboard must have given it the text focus, or the events below would go
  // elsewhere.
  ASSERT_EQ(engine::KeyInput::instance().focused(), keyboard());
  deliver({ev(SDL_TEXTEDITING, "なt")});
  EXPECT_NE(keyboard()->inputLabel->text.find("なt"), std::string::npos) << "the composition shows in the field";
  // A composition is only displayed; it does not become part of the answer until it is committed.
  EXPECT_EQ(keyboard()->typed(), "");
  // Enter comes before the committed text, in the same batch: that order marks it as the key that
  // ended the composition.
  deliver({ev(SDL_KEYDOWN, "", SDLK_RETURN), ev(SDL_TEXTINPUT, "なつ")});
  EXPECT_EQ(keyboard()->typed(), "なつ");
  EXPECT_EQ(a.right + a.wrong, 0) << "the Enter that committed the kana was the input method's";
  deliver({ev(SDL_KEYDOWN, "", SDLK_m)});
  EXPECT_EQ(mute_setting(), "OFF") << "M is a letter while the keyboard types";
  // Backspace turns "なつ" into "な", the text makes it "なつ" again, and Enter now comes after the
  // text, so it answers. All three must be handled in the order they were sent.
  deliver({ev(SDL_KEYDOWN, "", SDLK_BACKSPACE), ev(SDL_TEXTINPUT, "つ"), ev(SDL_KEYDOWN, "", SDLK_RETURN)});
  EXPECT_EQ(a.right, 1);
  EXPECT_EQ(engine::KeyInput::instance().focused(), nullptr) << "the hidden keyboard lets the focus go";

  // Escape closes it without an answer.
  keyboard()->ShowKeyboard("あいことばは？", "なつ", [&] { ++a.right; }, [&] { ++a.wrong; });
  frames(1);
  // The field holds "な", which would be a wrong answer if Escape submitted it; the wrong count
  // staying 0 shows that it does not.
  deliver({ev(SDL_TEXTINPUT, "な"), ev(SDL_KEYDOWN, "", SDLK_ESCAPE)});
  EXPECT_FALSE(keyboard()->obj().active_self());
  EXPECT_EQ(a.right, 1);
  EXPECT_EQ(a.wrong, 0);
  // Pairs with the SDL_InitSubSystem call at the top of the case.
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// ---------------------------------------------------------------- the date dial and the confirmation
TEST_F(MenuScene, TheDialTakesFourDigitsAndAnswersWithACopy) {
  std::vector<int> success, failure;
  int successes = 0, failures = 0;
  dial()->AnswerDate = {0, 8, 1, 5};
  // The callback receives the digits by value and keeps them, so they can be compared after the
  // dial has emptied its own list.
  dial()->OnSuccess = [&](std::vector<int> d) { success = d, ++successes; };
  dial()->OnFailure = [&](std::vector<int> d) { failure = d, ++failures; };
  dial()->Show();
  frames(1);
  auto shows = [&] {
    std::string s;
    // Joins the four displays into one string, so that order and padding are checked together.
    for (auto* t : dial()->TMPros) s += t->text;
    return s;
  };
  EXPECT_EQ(shows(), "0000");
  dial()->OnClickDial(7);
  frames(2);
  EXPECT_EQ(shows(), "7000") << "digits not yet entered show 0";
  dial()->OnClickDial(1);
  dial()->OnClickDial(2);
  frames(1);
  // The entry is 7, 1, 2: an incomplete date is answered as a failure, not refused.
  dial()->OK();
  EXPECT_EQ(failures, 1) << "three digits fail against a four-digit answer";
  EXPECT_EQ(failure, (std::vector<int>{7, 1, 2}));
  EXPECT_FALSE(dial()->obj().active_self());
  // The dial is cleared while `failure` still holds 7, 1, 2, which shows the callback got its own
  // copy.
  EXPECT_TRUE(dial()->InputDate.empty());

  // The callbacks are not set again; the ones from before must survive the dial being hidden and
  // reopened.
  dial()->Show();
  frames(1);
  // Typed digits (full-width from an input method too) count as dial presses.
  engine::KeyInput::instance().text("０８1");
  // The typed text supplied 0, 8 and 1, and this press adds the 5: both ways of entry fill the
  // same list.
  dial()->OnClickDial(5);
  // Lets earlier sounds leave the queue, so that only the refusal sound can be found in it below.
  frames(2);
  dial()->OnClickDial(9);
  EXPECT_EQ(queued_se(), std::vector<std::string>{"stage10_err"}) << "a fifth digit is refused with its sound";
  EXPECT_EQ(dial()->InputDate, (std::vector<int>{0, 8, 1, 5}));
  // The refused 9 must not have replaced or shifted a digit, or this Enter would fail against 0,
  // 8, 1, 5.
  engine::KeyInput::instance().press(SDLK_RETURN);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(success, (std::vector<int>{0, 8, 1, 5}));
}

TEST_F(MenuScene, TheConfirmationRunsOnlyTheChosenCallbackAndStaysOpen) {
  auto* confirm = find("/Canvas/Confirm")->get_component<game::Confirm>();
  ASSERT_NE(confirm, nullptr);
  // Calling an empty std::function throws, so the dialog has to test its callback before running
  // it.
  confirm->ConfirmOK();  // no callbacks set: nothing happens
  int ok = 0, ng = 0;
  confirm->OnConfirmOK = [&] { ++ok; };
  confirm->OnConfirmNG = [&] { ++ng; };
  confirm->Show();
  frames(1);
  click("/Canvas/Confirm/Card/OK");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(ng, 0);
  // Works only because OK left the dialog open; the OK count was checked before this, so a mix-up
  // of the two would have shown there.
  click("/Canvas/Confirm/Card/NG");
  EXPECT_EQ(ng, 1);
  EXPECT_TRUE(shown("/Canvas/Confirm")) << "the caller hides it";
}

// ---------------------------------------------------------------- the result window's stage number
class ResultStageNumber : public StageScene {};

TEST_F(ResultStageNumber, IsReadWhenTheResultShows) {
  start_stage(1);
  gc()->OnStageClearEvent();
  // Leaves time for the clear sequence to reach the result window before its button is pressed.
  advance(7.f);
  find("/Canvas/ResultWindow/tassei")->get_component<engine::Button>()->click();
  frames(1);
  auto* img = find("/Canvas/ResultWindow/ResultHeader/Stagenum")->get_component<engine::Image>();
  // Stage 1 is written with two digits in the file name, as stagenum_01.
  EXPECT_EQ(img->src, "art/ui/stagenum/stagenum_01.svg");
  // Hiding and showing the header again makes it read the stage number anew; changing StageNo
  // alone is not what the case relies on.
  find("/Canvas/ResultWindow/ResultHeader")->set_active(false);
  // Zero stands for a stage number that has no picture.
  gc()->StageNo = 0;
  find("/Canvas/ResultWindow/ResultHeader")->set_active(true);
  EXPECT_TRUE(logged("Stagenum: no picture for stage 0")) << "a stage without a picture is reported";
  // A stage number set after the window's scripts exist is the one shown the next time.
  find("/Canvas/ResultWindow/ResultHeader")->set_active(false);
  gc()->StageNo = 11;
  find("/Canvas/ResultWindow/ResultHeader")->set_active(true);
  EXPECT_EQ(img->src, "art/ui/stagenum/stagenum_11.svg");
}

// ---------------------------------------------------------------- a muted restart
class MutedRestart : public StageScene {};

TEST_F(MutedRestart, IsSilentFromTheFirstFrame) {
  // The setting is stored before any scene of this case loads, so the sound manager meets it when
  // it starts, as in a new run.
  engine::Prefs::instance().set_string("MUTESETTING", "ON");
  engine::Prefs::instance().save();
  auto& audio = engine::AudioSystem::instance();
  // Playback records from before would otherwise be counted in the check at the end.
  audio.clear_records();
  int frames_checked = 0;
  auto check_frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      ++frames_checked;
      // Every audio source on the sound manager is checked after every frame, so even one audible
      // frame fails. A source that plays at volume 0 is allowed.
      for (auto* src : engine::SceneManager::instance().find_component<game::SoundManager>(true)->obj().get_components<engine::AudioSource>())
        ASSERT_FALSE(src->is_playing() && src->volume() > 0) << "a channel plays at frame " << frames_checked;
    }
  };
  // The title plays its music, the stage its own and the chapter sounds.
  ASSERT_TRUE(load("TitleScene"));
  check_frames(120);
  // The stage number has to be set before the scene loads, because the scene reads it while
  // starting.
  game::StageManager::Instance()->stageno = 1;
  ASSERT_TRUE(load("Game"));
  check_frames(360);
  // Silence alone would also pass if nobody had asked for music. The records must show that the
  // stage's clip was requested and that no clip was resumed.
  bool music_asked = false;
  for (auto& r : audio.records()) {
    if (r.action == "play" && (r.clip == "semi_1")) music_asked = true;
    EXPECT_NE(r.action, "resume") << r.clip;
  }
  EXPECT_TRUE(music_asked) << "the music was asked for (and held paused)";
  EXPECT_TRUE(game::SoundManager::Instance()->isPause);
}

}  // namespace
}  // namespace stage_testing
