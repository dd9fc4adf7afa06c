#pragma once
// Small shared helpers: the app-wide utility script, a device check, scene-object and collection
// shortcuts, and the name ordering that window holders and screen pages are sorted by.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/singleton.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace game {

// The app-wide utility script (outward links, sharing, mail and the analytics hook are added by
// the ads and outside-services scripts). One instance survives every scene.
class Utilitie : public engine::Component {
 public:
  MZ_SCRIPT(Utilitie, engine::Component);
  static Utilitie* Instance() { return engine::Singleton<Utilitie>::Instance(); }
  void awake() override;
  void on_destroy() override;

  // True when the device model name contains "iPad".
  bool IsIPad() const;
  static bool IsIPadModel(std::string_view model) { return model.find("iPad") != std::string_view::npos; }
  // The device model name; the desktop build reports the platform's name.
  static std::string device_model();
  // The analytics hook: records the event `name` (game/ads/analytics.hpp says where it goes).
  static void FireLog(const std::string& name);
  void FireLogCall(const std::string& name) { FireLog(name); }  // the by-name form

  // Outward links (game/ads/outward_links.hpp): each goes through the link gate.
  // The social page: LINE_URL for "line", TWITTER_URL for "twitter", nothing for any other.
  static void sns_open(const std::string& sns);
  static void store_open();    // ANDROID_STORE_URL
  static void privacy_open();  // PRIVASY_URL
  static void OpenMailer();    // the contact mail
  // The share routine (for `service`'s share page when the settings name one).
  static void Android_sns_Send();
  static void share(const std::string& service);
  static bool open_url(const std::string& url);
  // By-name forms.
  void sns_open_call(const std::string& sns) { sns_open(sns); }
  void store_open_call() { store_open(); }
  void privacy_open_call() { privacy_open(); }
  void OpenMailerCall() { OpenMailer(); }
  void Android_sns_SendCall() { Android_sns_Send(); }
  bool open_url_call(const std::string& url) { return open_url(url); }
  void line_open_call() { sns_open("line"); }
  int shares = 0;  // share routines finished in this run

  static void bind(engine::Binder<Utilitie>& b);
};

struct MyExtention {
  // Activates or deactivates the object (a missing one is ignored).
  static void SetActive(engine::Object* transform, bool active) {
    if (transform) transform->set_active(active);
  }
};

namespace IEnumerableExtensions {

// Equality by a key: two elements are equal when their keys are, and hash as their key does.
template <typename T, typename K>
struct CommonSelector {
  std::function<K(const T&)> selector;
  bool operator()(const T& a, const T& b) const { return selector(a) == selector(b); }
  size_t operator()(const T& a) const { return std::hash<K>{}(selector(a)); }
};

// The elements whose key was not seen before, in source order (the first of each key stays).
template <typename T, typename F>
auto Distinct(const std::vector<T>& source, F keySelector) {
  using K = std::decay_t<decltype(keySelector(std::declval<const T&>()))>;
  CommonSelector<T, K> cmp{keySelector};
  std::unordered_set<T, CommonSelector<T, K>, CommonSelector<T, K>> seen(source.size(), cmp, cmp);
  std::vector<T> out;
  for (const T& e : source)
    if (seen.insert(e).second) out.push_back(e);
  return out;
}

}  // namespace IEnumerableExtensions

// The ordering names are sorted by where the game shows objects in name order (window holders,
// screen pages): letters compare without regard to case first, lower case before upper case on
// a tie, then byte by byte; a name that is a prefix of another comes first.
int culture_compare(std::string_view a, std::string_view b);
// Sorts the children of `parent` by name (culture_compare, ascending; equal names keep their
// order) by making each the last sibling in turn. A null parent is ignored.
void sort_children_by_name(engine::Object* parent);

// The number of characters (UTF-8 code points) of a text.
size_t utf8_length(std::string_view s);

}  // namespace game
