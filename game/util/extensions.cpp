/*
 * Keeps the Utilitie singleton in step with its object's life, binds its by-name methods, and
 * supplies the name ordering and character count used elsewhere. sort_children_by_name rests on
 * culture_compare.
 */
#include "game/util/extensions.hpp"

#include "engine/platform/device.hpp"

#include <algorithm>
#include <cctype>

namespace game {

void Utilitie::awake() { engine::Singleton<Utilitie>::claim(this); }

// Only the holder resets the singleton; destroying another copy leaves it alone.
void Utilitie::on_destroy() {
  // Forget the instance with its object, so that no later look-up meets a stale pointer.
  if (engine::Singleton<Utilitie>::HasInstance() && engine::Singleton<Utilitie>::Instance() == this)
    engine::Singleton<Utilitie>::reset();
}

std::string Utilitie::device_model() { return engine::device::model(); }

bool Utilitie::IsIPad() const { return IsIPadModel(device_model()); }

// By-name callers look up the quoted names, so these must stay the same when a C++ method is
// renamed.
void Utilitie::bind(engine::Binder<Utilitie>& b) {
  b.method<&Utilitie::IsIPad>("IsIPad")
      .method<&Utilitie::FireLogCall>("FireLog")
      .method<&Utilitie::sns_open_call>("sns_open")
      .method<&Utilitie::store_open_call>("store_open")
      .method<&Utilitie::privacy_open_call>("privacy_open")
      .method<&Utilitie::OpenMailerCall>("OpenMailer")
      .method<&Utilitie::Android_sns_SendCall>("Android_sns_Send")
      .method<&Utilitie::open_url_call>("open_url")
      .method<&Utilitie::line_open_call>("line_open")
      .property<&Utilitie::shares>("shares");
}

// Three passes: folded letters, then length, then case. "ab" comes before "Abc" by length, and
// "apple" before "Apple" because the lower-case letter wins the tie.
int culture_compare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < n; ++i) {
    const bool la = std::islower(static_cast<unsigned char>(a[i])), lb = std::islower(static_cast<unsigned char>(b[i]));
    if (la != lb) return la ? -1 : 1;
  }
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void sort_children_by_name(engine::Object* parent) {
  if (!parent) return;
  std::vector<engine::Object*> kids;
  // Copied first, because moving siblings reorders the list being read. For c, a, b the moves give
  // c b a, then c a b, then a b c.
  for (auto& c : parent->children()) kids.push_back(c.get());
  std::stable_sort(kids.begin(), kids.end(),
                   [](engine::Object* x, engine::Object* y) { return culture_compare(x->name(), y->name()) < 0; });
  for (auto* k : kids) k->set_as_last_sibling();
}

// Counts the bytes that are not continuation bytes (10xxxxxx): "あa" has four bytes, two of them
// continuations, so 2.
size_t utf8_length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace game
