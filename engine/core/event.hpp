#pragma once
// Multicast callback lists. Handlers are added under a key (usually the receiver's address and a
// tag) so that they can be removed again; once() is the "remove, then add" registration that keeps
// a receiver from being called twice. Handlers may add or remove handlers (themselves included)
// while the list is being invoked: removed ones are not called, added ones wait for the next call.
#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace engine {

struct HandlerKey {
  const void* owner = nullptr;
  std::string_view tag;
  bool operator==(const HandlerKey& o) const { return owner == o.owner && tag == o.tag; }
};

template <typename... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  void add(HandlerKey key, Fn fn) { handlers_.push_back({key, std::move(fn), next_id_++}); }
  // Adds a handler without a key (it can only be removed by clear()).
  void add(Fn fn) { add(HandlerKey{nullptr, {}}, std::move(fn)); }
  void remove(HandlerKey key) {
    std::erase_if(handlers_, [&](const Entry& e) { return e.key.owner != nullptr && e.key == key; });
  }
  void once(HandlerKey key, Fn fn) {
    remove(key);
    add(key, std::move(fn));
  }
  bool contains(HandlerKey key) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [&](const Entry& e) { return e.key == key; });
  }
  void clear() { handlers_.clear(); }
  size_t size() const { return handlers_.size(); }
  bool empty() const { return handlers_.empty(); }

  void invoke(Args... args) {
    // Snapshot ids so that changes made by handlers do not disturb this pass.
    std::vector<unsigned long> ids;
    ids.reserve(handlers_.size());
    for (auto& e : handlers_) ids.push_back(e.id);
    for (auto id : ids) {
      auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const Entry& e) { return e.id == id; });
      if (it == handlers_.end()) continue;
      Fn fn = it->fn;  // the handler may remove itself while running
      fn(args...);
    }
  }
  void operator()(Args... args) { invoke(args...); }

 private:
  struct Entry {
    HandlerKey key;
    Fn fn;
    unsigned long id;
  };
  std::vector<Entry> handlers_;
  unsigned long next_id_ = 1;
};

}  // namespace engine
