#pragma once
// A recycling list view: items made from prefabs are laid side by side along the content of a
// horizontal scroll view, and only those that overlap the viewport exist. An item that leaves the
// viewport goes back to a pool of its prefab and is reused for the next index that comes in, so
// an endless list (drifting clouds, a looping strip) costs a handful of objects.
//
// Contract:
// - init_list_view(count, get_item) starts the list: count < 0 means unlimited (indices run
//   without end in both directions); get_item(list, index) supplies the item for an index, usually
//   by new_list_view_item(prefab). Items are re-requested whenever an index comes into view.
// - new_list_view_item(name) gives a free item of the prefab whose name (last path part) is
//   `name` from `prefabs`: a pooled one, else a new instance under the content. Unknown names
//   give null (logged) and leave a gap of `default_item_width`.
// - The content is anchored at the viewport's left edge with its pivot on its left; its local x
//   is the scroll offset (moving it left brings higher indices in). Items keep the vertical
//   placement of their prefab; their width is their rectangle's, plus `spacing`.
// - refresh() runs from update() each frame; call it after moving the content to see the result
//   at once. Main thread only.
#include "engine/core/registry.hpp"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class ScrollRect;

class LoopListView : public Component {
 public:
  MZ_SCRIPT(LoopListView, engine::Component);
  using GetItem = std::function<Object*(LoopListView&, int index)>;

  std::vector<std::string> prefabs;  // prefab names, e.g. "title/mcloud"
  ScrollRect* scroll = nullptr;      // null: the ScrollRect on this object
  float spacing = 0;
  float default_item_width = 100;

  void init_list_view(int count, GetItem get_item);
  Object* new_list_view_item(const std::string& name);
  void refresh();

  int item_count() const { return count_; }
  bool initialised() const { return bool(get_item_); }
  // The items on display, left to right, with their indices.
  struct Shown {
    int index;
    Object* item;
  };
  std::vector<Shown> shown_items() const;
  // Free items waiting in the pools (all prefabs).
  size_t pooled() const;

  void update() override;
  static void bind(Binder<LoopListView>& b);

 private:
  struct Slot {
    int index = 0;
    Object* item = nullptr;  // null: a gap (no item for this index)
    std::string pool;
    float x = 0, width = 0;  // in the content's frame
  };
  Object* content() const;
  Object* viewport() const;
  bool make(int index, float x, bool at_front);
  void recycle(Slot& s);
  bool index_valid(int index) const { return count_ < 0 || (index >= 0 && index < count_); }

  int count_ = 0;
  GetItem get_item_;
  std::deque<Slot> slots_;
  std::map<std::string, std::vector<Object*>, std::less<>> pools_;
  std::string last_pool_;  // pool of the item new_list_view_item gave last
  float last_width_ = 0;   // width of the item made last (steps over a jump)
};

}  // namespace engine
