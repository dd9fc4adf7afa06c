#pragma once
// The stage select: twelve stage buttons under SelectBox, laid out in name order, each marked
// from the stages' clear flags when the screen opens (open and cleared, open, or locked). The
// first tap on an open stage selects it (its highlight shows and StageManager.stageno is set);
// a second tap on the same stage enters it. A locked stage, or one not built yet (its tile shows
// "じゅんびちゅう", see StageManager::IsBuilt), shakes, plays a sound and says why on the guide
// line instead. The screen's own buttons go back to the title or replay the opening or the ending.
// A notice left in StageManager (the story stopped before an unbuilt stage) shows on the guide
// line when the screen opens.
//
// A stage button: an Image (the tap target), and the children "highlight", "icon1"/"icon2" (any
// child whose name contains "icon" is a mark: the first is the cleared mark, the last the
// not-yet-cleared one), a child whose name contains "deny" (the locked mark), optionally "soon"
// (the "じゅんびちゅう" mark, shown with "Label" hidden) and "element" with a SelectElement
// holding the 0-based stage index.
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
class Text;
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
  engine::Text* GuideText = nullptr;  // the guide line; notices show there for a few seconds

  static constexpr const char* kNotBuilt = "じゅんびちゅう";

  // A tap on `tapped` (the object under the pointer; a mark or label of a stage button counts as
  // the button, as long as the button itself takes taps).
  void OnClick(engine::Object* tapped);
  void GoStage();
  void GoTitle();
  void GoOpening();
  void GoEnding();

  // Whether stage index i is open with these flags (9 not cleared, 1 cleared).
  static bool IsOpen(const std::vector<int>& flags, int i);
  enum class TileState { open, locked, unbuilt };
  // The state a stage button was marked with (locked for anything else).
  TileState state_of(const engine::Object* button) const;

  // Shows `line` on the guide line for a few seconds.
  void ShowNotice(const std::string& line);

  void start() override;
  static void bind(engine::Binder<StageSelect>& b);

 private:
  void mark(engine::Object* button);
  engine::Object* button_at(engine::Object* hit) const;
  void refuse(engine::Object* button, TileState state, int stage);
  void leave(const char* scene);
  bool leaving_ = false;
  std::vector<std::pair<engine::Object*, TileState>> states_;
  std::string guide_default_;
  unsigned long notice_timer_ = 0;
};

}  // namespace game
