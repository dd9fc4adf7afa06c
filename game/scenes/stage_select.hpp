#pragma once
// The stage select: twelve stage buttons under SelectBox, laid out in name order, each marked
// from the stages' clear flags when the screen opens (open and cleared, open, or locked). The
// first tap on an open stage selects it (its highlight shows and StageManager.stageno is set);
// a second tap on the same stage enters it. The screen's own buttons go back to the title or
// replay the opening or the ending.
//
// A stage button: an Image (the tap target), and the children "highlight", "icon1"/"icon2" (any
// child whose name contains "icon" is a mark: the first is the cleared mark, the last the
// not-yet-cleared one), a child whose name contains "deny" (the locked mark) and "element" with a
// SelectElement holding the 0-based stage index.
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace game {

class QueryManagerScript;

// The stage index of a stage button, on its child "element".
class SelectElement : public engine::Component {
 public:
  MZ_SCRIPT(SelectElement, engine::Component);
  int index = -1;
  static void bind(engine::Binder<SelectElement>& b);
};

class StageSelect : public engine::Component {
 public:
  MZ_SCRIPT(StageSelect, engine::Component);
  QueryManagerScript* querymanager = nullptr;
  std::vector<engine::Object*> SelectBtns;
  std::vector<engine::Button*> btns;
  engine::Object* endingobj = nullptr;
  std::vector<int> clearflgs;
  engine::Object* SelectBox = nullptr;

  // A tap on `tapped` (the object under the pointer; a mark or label of a stage button counts as
  // the button, as long as the button itself takes taps).
  void OnClick(engine::Object* tapped);
  void GoStage();
  void GoTitle();
  void GoOpening();
  void GoEnding();

  // Whether stage index i is open with these flags (9 not cleared, 1 cleared).
  static bool IsOpen(const std::vector<int>& flags, int i);

  void start() override;
  static void bind(engine::Binder<StageSelect>& b);

 private:
  void mark(engine::Object* button);
  engine::Object* button_at(engine::Object* hit) const;
  void leave(const char* scene);
  bool leaving_ = false;
};

}  // namespace game
