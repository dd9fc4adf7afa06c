/*
 * Runs three input windows: a character keyboard checked against an answer text, a digit dial
 * checked against a digit list, and a confirmation with two callbacks. On-screen keys and the
 * physical keyboard end in the same methods, so both obey the same limits and play the same
 * sounds. The first two take keyboard focus in on_enable and give it up in on_disable, so showing
 * or hiding the object also switches typing on or off. Answers go back through callbacks set by
 * the caller.
 */
#include "game/util/input_dialogs.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/sound/sound_manager.hpp"

#include <SDL2/SDL_keycode.h>

namespace game {

namespace {
void se(const char* name) { SoundManager::Instance()->playSE(name); }

// The digit a typed character stands for (ASCII or full-width), or -1.
int digit_of(const std::string& ch) {
  // Full-width 3 is the bytes EF BC 93, and 0x93 - 0x90 gives 3.
  if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') return ch[0] - '0';
  // U+FF10 .. U+FF19 (full-width digits, what a Japanese input method gives)
  if (ch.size() == 3 && uint8_t(ch[0]) == 0xEF && uint8_t(ch[1]) == 0xBC && uint8_t(ch[2]) >= 0x90 && uint8_t(ch[2]) <= 0x99)
    return uint8_t(ch[2]) - 0x90;
  return -1;
}

engine::Rect focus_area(engine::Text* label) {
  return engine::alive(label) ? label->obj().world_rect() : engine::Rect{};
}
}  // namespace

// Cuts a text into characters by the lead byte: "あA" is E3 81 82 41, so a piece of three bytes and
// one of one. A stray byte becomes its own piece, so the pieces joined again always equal the
// input; OnInputDelete relies on that.
std::vector<std::string> utf8_chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A character cut off at the end of the text yields the bytes that are there.
    if (i + n > s.size()) n = s.size() - i;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// ---------------------------------------------------------------- SoftKeyboard
std::vector<std::string> SoftKeyboard::DefaultChars() {
  return {"あ", "い", "え", "か", "け", "さ", "そ", "と", "な", "ぬ", "ひ", "ふ", "へ",
          "ま", "む", "ゆ", "よ", "わ", "ん", "ー", "ぐ", "げ", "ざ", "じ", "だ", "づ"};
}

// ShowKeyboard also calls this, so wired_ keeps a key from being wired twice and typing its
// character twice.
void SoftKeyboard::start() {
  if (wired_) return;
  wired_ = true;
  ResetKeyBoard(inputCharList);
  for (size_t i = 0; i < inputKeyList.size(); ++i) {
    engine::Button* key = inputKeyList[i];
    if (!engine::alive(key)) continue;
    engine::Object* t = key->obj().find_child("Text");
    engine::Text* label = t ? t->get_component<engine::Text>() : nullptr;
    if (!label) {
      engine::log::warn("game", "SoftKeyboard: key {} has no \"Text\" label", key->obj().path());
      continue;
    }
    // The label is captured, not its text, so ResetKeyBoard can change the characters without
    // wiring the keys again.
    key->on_click.add({this, "key"}, [this, label] { OnInputKey(label); });
  }
  if (enterButton) enterButton->on_click.once({this, "enter"}, [this] { OnInputEnter(); });
  if (deleteButton) deleteButton->on_click.once({this, "delete"}, [this] { OnInputDelete(); });
  if (closeButton) closeButton->on_click.once({this, "close"}, [this] { CancelKeyboard(); });
}

// Characters go to keys by position. With 26 characters and 30 keys, the last four keys are
// blanked and switched off; a longer list loses its surplus characters.
void SoftKeyboard::ResetKeyBoard(const std::vector<std::string>& charList) {
  inputCharList = charList;
  for (size_t i = 0; i < inputKeyList.size(); ++i) {
    if (!engine::alive(inputKeyList[i])) continue;
    engine::Object* t = inputKeyList[i]->obj().find_child("Text");
    auto* label = t ? t->get_component<engine::Text>() : nullptr;
    if (label) label->text = i < charList.size() ? charList[i] : "";
    // A key without a character is no key.
    inputKeyList[i]->obj().set_active(i < charList.size());
  }
}

void SoftKeyboard::ShowKeyboard(const std::string& target, const std::string& answer, std::function<void()> clear,
                                std::function<void()> faild, const std::vector<std::string>& charList) {
  // Both callbacks must be given, since OnInputEnter does nothing while either is missing.
  answerText = answer;
  clearAction = std::move(clear);
  faildAction = std::move(faild);
  if (inputTargetLabel) inputTargetLabel->text = target;
  start();  // the keys are wired before the first show
  // An empty list keeps the characters the keys already have.
  if (!charList.empty()) ResetKeyBoard(charList);
  obj().set_active(true);
}

// Hiding alone keeps the question and the typed text; OnInputEnter and CancelKeyboard run
// clear_question first.
void SoftKeyboard::HideKeyboard() { obj().set_active(false); }

// The limit counts characters, not bytes: with inputMax 3, "あいう" is full although it has nine
// bytes. False tells on_text_input to stop.
bool SoftKeyboard::append(const std::string& ch) {
  if (int(utf8_chars(typed_).size()) >= inputMax) return false;
  se("switch");
  typed_ += ch;
  show_typed();
  return true;
}

void SoftKeyboard::OnInputKey(engine::Text* keyChar) {
  if (!keyChar || keyChar->text.empty()) return;
  append(keyChar->text);
}

void SoftKeyboard::OnInputDelete() {
  auto chars = utf8_chars(typed_);
  if (chars.empty()) return;
  se("switch");
  // Removes the whole last character, three bytes for "あ", so no broken half stays behind.
  typed_.resize(typed_.size() - chars.back().size());
  show_typed();
}

void SoftKeyboard::clear_question() {
  answerText.clear();
  clearAction = nullptr;
  faildAction = nullptr;
  typed_.clear();
  composing_.clear();
  if (inputTargetLabel) inputTargetLabel->text.clear();
  show_typed();
}

void SoftKeyboard::OnInputEnter() {
  if (!clearAction || !faildAction) return;
  se("switch");
  // The callbacks may ask the next question at once: take them out first.
  auto clear = std::move(clearAction), faild = std::move(faildAction);
  // Compared before clear_question, which empties both texts and would make any answer match.
  const bool right = typed_ == answerText;
  clear_question();
  // Hidden before the callback runs, so a callback that calls ShowKeyboard leaves the keyboard
  // open for the next question.
  HideKeyboard();
  if (right) clear();
  else faild();
}

// Closing runs neither callback: the question is dropped, not counted as wrong.
void SoftKeyboard::CancelKeyboard() {
  engine::log::info("game", "SoftKeyboard: closed without an answer");
  se("up");
  clear_question();
  HideKeyboard();
}

// The composing part is only displayed; OnInputEnter compares typed_ alone.
void SoftKeyboard::show_typed() {
  if (!inputLabel) return;
  inputLabel->text = typed_;
  // What an input method is still composing shows after the typed text, in the dusk colour.
  if (!composing_.empty()) inputLabel->text += "<color=#8D6AA6>" + composing_ + "</color>";
}

void SoftKeyboard::on_enable() { engine::KeyInput::instance().focus(this, focus_area(inputLabel)); }
void SoftKeyboard::on_disable() {
  composing_.clear();
  engine::KeyInput::instance().blur(this);
}

// Committed text replaces the composition and may hold several characters, which are added one by
// one until the limit.
void SoftKeyboard::on_text_input(const std::string& utf8) {
  composing_.clear();
  for (auto& ch : utf8_chars(utf8)) {
    if (uint8_t(ch[0]) < 0x20 || ch == " " || ch == "\xE3\x80\x80") continue;  // controls and spaces
    if (!append(ch)) break;
  }
  // Needed even when no character was added, as the label may still show the old composition.
  show_typed();
}

void SoftKeyboard::on_text_editing(const std::string& composition) {
  composing_ = composition;
  show_typed();
}

// True marks the key as handled; other keys are left to the caller.
bool SoftKeyboard::on_key(engine::KeyCode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: OnInputEnter(); return true;
    case SDLK_BACKSPACE: OnInputDelete(); return true;
    case SDLK_ESCAPE: CancelKeyboard(); return true;
    default: return false;
  }
}

void SoftKeyboard::bind(engine::Binder<SoftKeyboard>& b) {
  b.ref<&SoftKeyboard::inputTargetLabel>("inputTargetLabel")
      .ref<&SoftKeyboard::inputLabel>("inputLabel")
      .ref<&SoftKeyboard::inputKeyList>("inputKeyList")
      .ref<&SoftKeyboard::enterButton>("enterButton")
      .ref<&SoftKeyboard::deleteButton>("deleteButton")
      .ref<&SoftKeyboard::closeButton>("closeButton")
      .field<&SoftKeyboard::inputMax>("inputMax")
      .field<&SoftKeyboard::inputCharList>("inputCharList")
      .method<&SoftKeyboard::HideKeyboard>("HideKeyboard")
      .method<&SoftKeyboard::OnInputKey>("OnInputKey")
      .method<&SoftKeyboard::OnInputEnter>("OnInputEnter")
      .method<&SoftKeyboard::OnInputDelete>("OnInputDelete")
      .method<&SoftKeyboard::CancelKeyboard>("CancelKeyboard")
      .property<&SoftKeyboard::typed>("typed")
      .property<&SoftKeyboard::answerText>("answerText");
}

// ---------------------------------------------------------------- DateInputDialog
void DateInputDialog::start() {
  // If Show has already cleared the entry, clearing again here would drop digits dialled since.
  if (!cleared_) Clear();
}

// Redraws the labels from InputDate, with "0" for places not yet entered: after 1 and 2, four
// labels read 1 2 0 0.
void DateInputDialog::update() {
  for (int d = 0; d < int(TMPros.size()) && d < kDigits; ++d)
    if (engine::alive(TMPros[d])) TMPros[d]->text = d < int(InputDate.size()) ? std::to_string(InputDate[d]) : "0";
}

void DateInputDialog::Show() {
  Clear();
  obj().set_active(true);
}

void DateInputDialog::Hide() { obj().set_active(false); }
void DateInputDialog::Close() { obj().set_active(false); }

// A digit beyond kDigits is refused with the error sound and the entry stays as it was.
void DateInputDialog::OnClickDial(int Number) {
  if (int(InputDate.size()) >= kDigits) {
    se("stage10_err");
    return;
  }
  se("hako_open2");
  InputDate.push_back(Number);
}

void DateInputDialog::OK() {
  const std::vector<int> entered = InputDate;
  // Length counts too: an entry of 1, 2 does not match an answer of 1, 2, 0, 0, though the labels
  // look the same.
  const bool right = entered == AnswerDate;
  auto& cb = right ? OnSuccess : OnFailure;
  // The callback gets a copy of the entry and runs while the dialog still shows; Clear and Hide
  // follow whatever it did.
  if (cb) cb(entered);
  Clear();
  Hide();
}

void DateInputDialog::Clear() {
  cleared_ = true;
  InputDate.clear();
}

void DateInputDialog::on_enable() { engine::KeyInput::instance().focus(this); }
void DateInputDialog::on_disable() { engine::KeyInput::instance().blur(this); }

// Characters that are not digits are skipped, so "1a2" dials 1 and 2.
void DateInputDialog::on_text_input(const std::string& utf8) {
  for (auto& ch : utf8_chars(utf8))
    if (int d = digit_of(ch); d >= 0) OnClickDial(d);
}

bool DateInputDialog::on_key(engine::KeyCode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: OK(); return true;
    // Escape runs no callback; the digits stay until the next Show clears them.
    case SDLK_ESCAPE: Hide(); return true;
    default: return false;
  }
}

void DateInputDialog::bind(engine::Binder<DateInputDialog>& b) {
  b.field<&DateInputDialog::MaxInputSize>("MaxInputSize")
      .field<&DateInputDialog::AnswerDate>("AnswerDate")
      .ref<&DateInputDialog::TMPros>("TMPros")
      .method<&DateInputDialog::Show>("Show")
      .method<&DateInputDialog::Hide>("Hide")
      .method<&DateInputDialog::Close>("Close")
      .method<&DateInputDialog::OnClickDial>("OnClickDial")
      .method<&DateInputDialog::OK>("OK")
      .method<&DateInputDialog::Clear>("Clear");
}

// ---------------------------------------------------------------- Confirm
void Confirm::Show() { obj().set_active(true); }
void Confirm::Hide() { obj().set_active(false); }
// Runs the callback if one is set; the window stays open until something calls Hide.
void Confirm::ConfirmOK() {
  if (OnConfirmOK) OnConfirmOK();
}
void Confirm::ConfirmNG() {
  if (OnConfirmNG) OnConfirmNG();
}

void Confirm::bind(engine::Binder<Confirm>& b) {
  b.method<&Confirm::Show>("Show")
      .method<&Confirm::Hide>("Hide")
      .method<&Confirm::ConfirmOK>("ConfirmOK")
      .method<&Confirm::ConfirmNG>("ConfirmNG");
}

}  // namespace game
