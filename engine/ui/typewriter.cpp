/*
 * Reveals a text over time: type() stores it in the Text with visible_chars at 0 and counts its
 * characters, update() turns elapsed time into a count, and finish() sets visible_chars to -1 and
 * raises on_finished. An empty text finishes inside type() itself; stop() and a lost Text end the
 * typing without the event.
 */
#include "engine/ui/typewriter.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/render/text.hpp"
#include "engine/ui/widgets.hpp"

#include <cmath>

namespace engine {

int Typewriter::visible_length(std::string_view rich_text) {
  int n = 0;
  for (const TextSpan& span : parse_rich_text(rich_text, 32, Color::white()))
    for (unsigned char ch : span.text)
      if ((ch & 0xC0) != 0x80 && ch != '\r') ++n;  // one per code point; CR is never laid out
  return n;
}

Text* Typewriter::text_component() const {
  if (alive(target)) return target;
  return object() ? object()->get_component<Text>() : nullptr;
}

void Typewriter::type(const std::string& text, float speed) {
  Text* t = text_component();
  if (!t) {
    log::error("ui", "Typewriter on {}: there is no Text to type into", object() ? object()->path() : "?");
    return;
  }
  t->text = text;
  speed_ = speed > 0 ? speed : (chars_per_second > 0 ? chars_per_second : 30.f);
  total_ = visible_length(text);
  shown_ = 0;
  elapsed_ = 0;
  typing_ = true;
  t->visible_chars = 0;
  if (total_ == 0) finish();
}

bool Typewriter::skip() {
  if (!typing_ || !skippable) return false;
  finish();
  return true;
}

void Typewriter::stop() { typing_ = false; }

void Typewriter::finish() {
  typing_ = false;
  shown_ = total_;
  if (Text* t = text_component()) t->visible_chars = -1;
  // Raised last, with typing_ already false, so a handler may call type() for the next line at
  // once.
  on_finished.invoke();
}

void Typewriter::update() {
  if (!typing_) return;
  Text* t = text_component();
  if (!t) {
    typing_ = false;
    return;
  }
  elapsed_ += Time::delta_time();
  // Derived from the total elapsed time, so a slow frame skips ahead instead of lagging: 0.25 s at
  // 30 per second gives 7.
  const int n = int(std::floor(elapsed_ * speed_));
  if (n >= total_) {
    finish();
    return;
  }
  if (n != shown_) {
    shown_ = n;
    t->visible_chars = n;
  }
}

void Typewriter::bind(Binder<Typewriter>& b) {
  b.field<&Typewriter::chars_per_second>("chars_per_second")
      .field<&Typewriter::skippable>("skippable")
      .ref<&Typewriter::target>("target")
      .method<&Typewriter::is_typing>("is_typing")
      .method<&Typewriter::skip>("skip");
}

}  // namespace engine
