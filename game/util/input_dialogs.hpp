#pragma once
// The stage scene's three small dialogs that ask the player for an answer outside the locks: a
// soft keyboard for a typed word, a four-digit dial for a date, and a yes/no confirmation. Each is
// a script on its dialog panel, shown and hidden by activating the panel, reporting through
// callbacks its caller sets. The soft keyboard is reached through the game controller's
// `softKeyboard`; the dial and the confirmation under the injector ids "DateInputDialog" and
// "Confirm".
//
// The physical keyboard works too: while the soft keyboard or the dial shows it holds the text
// focus, so typed kana (an input method's composition shows in the field until committed) and
// digits arrive as on the panel's keys; Enter answers, Backspace deletes a character, Escape
// closes without an answer.
#include "engine/core/registry.hpp"
#include "engine/ui/keys.hpp"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

// The characters of a UTF-8 text, one entry each.
std::vector<std::string> utf8_chars(const std::string& s);

class SoftKeyboard : public engine::Component, public engine::TextInputTarget {
 public:
  MZ_SCRIPT(SoftKeyboard, engine::Component);
  engine::Text* inputTargetLabel = nullptr;        // the question
  engine::Text* inputLabel = nullptr;              // what has been typed
  std::vector<engine::Button*> inputKeyList;       // character keys, each with a child "Text"
  engine::Button* enterButton = nullptr;
  engine::Button* deleteButton = nullptr;          // takes back the last character
  engine::Button* closeButton = nullptr;           // closes without an answer
  int inputMax = 8;
  std::vector<std::string> inputCharList = DefaultChars();
  std::string answerText;
  std::function<void()> clearAction, faildAction;

  static std::vector<std::string> DefaultChars();

  void ShowKeyboard(const std::string& target, const std::string& answer, std::function<void()> clear,
                    std::function<void()> faild, const std::vector<std::string>& charList = {});
  void HideKeyboard();
  void OnInputKey(engine::Text* keyChar);
  void OnInputEnter();
  void OnInputDelete();
  // Escape and the close button: the question is dropped without an answer.
  void CancelKeyboard();
  void ResetKeyBoard(const std::vector<std::string>& charList);
  // What the player has typed so far (the field shows it, plus any composition).
  const std::string& typed() const { return typed_; }

  void start() override;
  void on_enable() override;
  void on_disable() override;
  static void bind(engine::Binder<SoftKeyboard>& b);

  // Text focus.
  void on_text_input(const std::string& utf8) override;
  void on_text_editing(const std::string& composition) override;
  bool on_key(engine::KeyCode key) override;

 private:
  bool append(const std::string& ch);  // one character; false when the field is full
  void show_typed();
  void clear_question();
  std::string typed_, composing_;
  bool wired_ = false;
};

class DateInputDialog : public engine::Component, public engine::TextInputTarget {
 public:
  MZ_SCRIPT(DateInputDialog, engine::Component);
  int MaxInputSize = 4;  // declared; the dial takes four digits
  std::vector<int> InputDate;
  std::vector<int> AnswerDate;
  std::vector<engine::Text*> TMPros;  // the four digit displays
  std::function<void(std::vector<int>)> OnSuccess, OnFailure;
  std::function<void()> OnClose;  // declared; nothing runs it
  static constexpr int kDigits = 4;

  void Show();
  void Hide();
  void Close();
  void OnClickDial(int Number);
  void OK();
  void Clear();

  void start() override;
  void update() override;
  void on_enable() override;
  void on_disable() override;
  static void bind(engine::Binder<DateInputDialog>& b);

  void on_text_input(const std::string& utf8) override;
  bool on_key(engine::KeyCode key) override;

 private:
  bool cleared_ = false;
};

class Confirm : public engine::Component {
 public:
  MZ_SCRIPT(Confirm, engine::Component);
  std::function<void()> OnConfirmOK, OnConfirmNG;
  void Show();
  void Hide();
  void ConfirmOK();
  void ConfirmNG();
  static void bind(engine::Binder<Confirm>& b);
};

}  // namespace game
