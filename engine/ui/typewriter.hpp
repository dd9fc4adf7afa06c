#pragma once
// The typewriter text component: types a rich text into the Text of its object one character
// after another by driving Text::visible_chars, reports whether it is still typing, and skips to
// the full text on request. Tags (<color>, <size>) count for nothing: only the characters that
// show are typed, so a coloured line types as fast as a plain one.
//
// Typing runs on game time (it holds while the time scale is 0, as the rest of a conversation
// does). A text that is set directly on the Text while nothing is typing is left alone. Main
// thread only.
#include "engine/core/event.hpp"
#include "engine/core/registry.hpp"

#include <string>
#include <string_view>

namespace engine {

class Text;

class Typewriter : public Component {
 public:
  MZ_SCRIPT(Typewriter, engine::Component);
  // Characters per second used by type() when no speed is given.
  float chars_per_second = 30.f;
  // Whether skip() may cut a line short (a scene may make a line unskippable).
  bool skippable = true;
  // The Text driven; null: the Text of this object.
  Text* target = nullptr;

  // Raised once when a line has been typed out in full (also after skip()).
  Event<> on_finished;

  // Puts `text` into the Text with nothing shown and types it. speed <= 0: chars_per_second.
  void type(const std::string& text, float speed = 0.f);
  bool is_typing() const { return typing_; }
  bool can_skip() const { return skippable; }
  // Shows the whole line at once (when typing and skippable). Returns whether it cut a line.
  bool skip();
  // Stops typing and leaves the text as far as it was typed (a conversation discarded midway).
  void stop();
  // Characters shown so far / in the line being typed.
  int shown() const { return shown_; }
  int total() const { return total_; }

  void update() override;
  static void bind(Binder<Typewriter>& b);

  // The number of characters of a rich text that show (tags left out, line breaks counted).
  static int visible_length(std::string_view rich_text);

 private:
  Text* text_component() const;
  void finish();

  bool typing_ = false;
  float speed_ = 30.f;
  double elapsed_ = 0;
  int shown_ = 0;
  int total_ = 0;
};

}  // namespace engine
