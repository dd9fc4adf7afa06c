#include "engine/ui/loop_list.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/scroll.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A wrong width (zero, or a runaway walk) must not hang the frame.
constexpr int kMaxMadePerRefresh = 256;
constexpr float kMinItemWidth = 1.f;

std::string_view last_part(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

Object* LoopListView::content() const {
  ScrollRect* s = scroll ? scroll : object()->get_component<ScrollRect>();
  return s && alive(s->content) ? s->content : nullptr;
}

Object* LoopListView::viewport() const {
  ScrollRect* s = scroll ? scroll : object()->get_component<ScrollRect>();
  return s ? s->view() : object();
}

void LoopListView::init_list_view(int count, GetItem get_item) {
  for (auto& s : slots_) recycle(s);
  slots_.clear();
  count_ = count;
  get_item_ = std::move(get_item);
  if (!content()) {
    log::warn("ui", "LoopListView on {}: the scroll view has no content; nothing is shown", object()->path());
    return;
  }
  refresh();
}

Object* LoopListView::new_list_view_item(const std::string& name) {
  last_pool_.clear();
  auto it = std::find_if(prefabs.begin(), prefabs.end(),
                         [&](const std::string& p) { return p == name || last_part(p) == name; });
  if (it == prefabs.end()) {
    log::warn("ui", "LoopListView on {}: no prefab named {} among its prefabs", object()->path(), name);
    return nullptr;
  }
  Object* parent = content();
  if (!parent) return nullptr;
  auto& pool = pools_[*it];
  while (!pool.empty()) {
    Object* o = pool.back();
    pool.pop_back();
    if (!alive(o)) continue;
    o->set_active(true);
    last_pool_ = *it;
    return o;
  }
  Object* o = SceneManager::instance().instantiate(*it, parent);
  if (o) last_pool_ = *it;
  return o;
}

void LoopListView::recycle(Slot& s) {
  if (!alive(s.item)) return;
  if (s.pool.empty()) {
    // Not made by new_list_view_item: it has no pool to go back to.
    s.item->destroy();
  } else {
    s.item->set_active(false);
    pools_[s.pool].push_back(s.item);
  }
  s.item = nullptr;
}

bool LoopListView::make(int index, float x, bool at_front) {
  last_pool_.clear();
  Object* item = get_item_(*this, index);
  Slot s;
  s.index = index;
  s.item = alive(item) ? item : nullptr;
  s.pool = s.item ? last_pool_ : std::string();
  if (s.item) {
    auto& r = s.item->rect();
    r.anchor_min.x = r.anchor_max.x = 0;
    r.pivot.x = 0;
    if (s.item->parent() != content()) s.item->set_parent(content(), false);
  }
  s.width = std::max(kMinItemWidth, (s.item ? s.item->size().x : default_item_width) + spacing);
  s.x = at_front ? x - s.width : x;
  last_width_ = s.width;
  if (s.item) s.item->rect().pos.x = s.x;
  if (at_front) slots_.push_front(std::move(s));
  else slots_.push_back(std::move(s));
  return true;
}

void LoopListView::refresh() {
  Object* c = content();
  if (!get_item_ || !c || count_ == 0) return;
  const float left = -c->rect().pos.x;
  const float right = left + viewport()->size().x;

  // Items wholly outside the view go back to their pools; the first one is remembered so that
  // the list can start again from there after a jump.
  int anchor_index = slots_.empty() ? 0 : slots_.front().index;
  float anchor_x = slots_.empty() ? 0.f : slots_.front().x;
  auto trim = [&] {
    while (!slots_.empty() && slots_.front().x + slots_.front().width <= left) {
      anchor_index = slots_.front().index + 1;
      anchor_x = slots_.front().x + slots_.front().width;
      recycle(slots_.front());
      slots_.pop_front();
    }
    while (!slots_.empty() && slots_.back().x >= right) {
      anchor_index = slots_.back().index;
      anchor_x = slots_.back().x;
      recycle(slots_.back());
      slots_.pop_back();
    }
  };
  trim();

  int made = 0;
  if (slots_.empty()) {
    // After a long jump, step over the items in between by the last known width instead of
    // making each of them.
    const float w = std::max(kMinItemWidth, last_width_ > 0 ? last_width_ : default_item_width + spacing);
    if (anchor_x + w <= left || anchor_x >= right) {
      const int skip = int(std::floor((left - anchor_x) / w));
      anchor_index += skip;
      anchor_x += float(skip) * w;
    }
    if (!index_valid(anchor_index)) {
      const int clamped = std::clamp(anchor_index, 0, std::max(0, count_ - 1));
      anchor_x += float(clamped - anchor_index) * w;
      anchor_index = clamped;
      // The view lies past an end of a finite list: nothing to show there.
      if (anchor_x + w <= left || anchor_x >= right) return;
    }
    make(anchor_index, anchor_x, false);
    ++made;
  }
  // Fill to the right, dropping what falls off the left on the way (a long jump forward).
  while (made < kMaxMadePerRefresh) {
    const Slot& b = slots_.back();
    const float next = b.x + b.width;
    if (next >= right || !index_valid(b.index + 1)) break;
    make(b.index + 1, next, false);
    ++made;
    while (slots_.size() > 1 && slots_.front().x + slots_.front().width <= left) {
      recycle(slots_.front());
      slots_.pop_front();
    }
  }
  // Fill to the left, dropping what falls off the right (a jump back).
  while (made < kMaxMadePerRefresh) {
    const Slot& f = slots_.front();
    if (f.x <= left || !index_valid(f.index - 1)) break;
    make(f.index - 1, f.x, true);
    ++made;
    while (slots_.size() > 1 && slots_.back().x >= right) {
      recycle(slots_.back());
      slots_.pop_back();
    }
  }
  if (made >= kMaxMadePerRefresh)
    log::warn("ui", "LoopListView on {}: stopped after {} items in one frame", object()->path(), made);
}

std::vector<LoopListView::Shown> LoopListView::shown_items() const {
  std::vector<Shown> out;
  for (auto& s : slots_)
    if (alive(s.item)) out.push_back({s.index, s.item});
  return out;
}

size_t LoopListView::pooled() const {
  size_t n = 0;
  for (auto& [k, v] : pools_) n += v.size();
  return n;
}

void LoopListView::update() { refresh(); }

void LoopListView::bind(Binder<LoopListView>& b) {
  b.field<&LoopListView::prefabs>("prefabs")
      .ref<&LoopListView::scroll>("scroll")
      .field<&LoopListView::spacing>("spacing")
      .field<&LoopListView::default_item_width>("default_item_width");
}


}  // namespace engine
