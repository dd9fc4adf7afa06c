#pragma once
// ScreenController: which of the eight screens "A" … "H" the player looks at, and how the player
// moves between them. Each screen belongs to a section (a place) and a row (a page of that
// section). Only the screens of the current section are pages of the screen root's page-snapping
// scroll view; the others wait under its child "Evacuation". The three move buttons page within
// a section or step back a section; every decided page change is reported to the delegate (the
// stage root). An older pair of whole-screen transitions (fade through black, slide) moves
// between screens by their index in `settings`.
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class PageSnap;
class ScrollRect;
}  // namespace engine

namespace game {

class GameController;
class ItemController;
class UpwinController;
class UpitemController;
class ScreenController;

struct ScreenRule {
  int section = 0;
  int row = 0;
  std::string screen;    // scene object name and screen letter
  std::string location;  // shown on the map label
  bool back = false;     // where Back lands in a section (no rule sets it)
  int ordinal = 0;
};

struct ScreenSetting {
  engine::Object* obj = nullptr;
  std::string name;
  std::string bgs;
};

enum class CenterMoveMode { Forward = 0, Back = 1 };

struct ButtonStates {
  bool left = false, right = false, bottom = false;
};

// The receiver of the page-change notifications (the stage root).
class ScreenDelegate {
 public:
  virtual ~ScreenDelegate() = default;
  virtual void OnBeginTransMove(ScreenController* controller, int index) = 0;
  virtual void OnEndTransMove(ScreenController* controller, int index) = 0;
  virtual void OnCompleteMove(ScreenController* controller, int index) = 0;
  virtual bool OnShouldMoveNext(ScreenController* controller, int index) = 0;
  virtual bool OnShouldMovePrev(ScreenController* controller, int index) = 0;
};

class ScreenController : public engine::Component {
 public:
  MZ_SCRIPT(ScreenController, engine::Component);
  ScreenController();

  std::vector<ScreenRule> screenRules;
  std::vector<ScreenSetting> settings;

  engine::Vec2 center_pos;
  int now_screen = 0;
  int prev_screen = 0;
  int currentSection = 0;
  CenterMoveMode MoveMode = CenterMoveMode::Back;
  ButtonStates ButtonState;
  float fadeAlpha = 0;
  bool isFading = false;
  engine::Color fadeColor = engine::Color::black();
  float fadeinterval = 0.3f;
  bool DebugMode = true;

  engine::Object* Screen = nullptr;
  engine::Object* DenyScreen = nullptr;
  engine::Object* LeftBtn = nullptr;
  engine::Object* RightBtn = nullptr;
  engine::Object* BottomBtn = nullptr;
  engine::Object* UpWindow = nullptr;
  engine::Object* UpItem = nullptr;

  GameController* gameController = nullptr;
  ItemController* itemController = nullptr;
  engine::Object* hintController = nullptr;
  UpwinController* upwinController = nullptr;
  UpitemController* upitemController = nullptr;

  ScreenDelegate* screenDelegate = nullptr;
  engine::Event<> CompleteTransMoveHandler;

  void InitScreen();
  void ScrollSnapReload(int section);
  void ExchangeScreen(int section);
  void SwitchScreen(int section, int row);
  void MoveRow(int row);
  void Next();
  void Previous();
  void Back();
  void MoveBtnHide();
  void MoveBtnLoad();
  void MoveBtnShow();
  void MoveBtnInit();
  void ScreenMove(int screen_num);
  engine::Routine TransScreen(int screen_num, float interval);
  engine::Routine TransMove(int screen_num, float interval);
  void sort(engine::Object* parent);
  int CurrentScreenIndex() const;
  std::string GetLocationName() const;

  // Look-ups shared by the stage scripts.
  const ScreenRule* rule_at(int section, int row) const;
  const ScreenSetting* setting_named(std::string_view name) const;
  engine::ScrollRect* scroll() const;
  engine::PageSnap* page_snap() const;
  engine::Object* scroll_content() const;

  void start() override;
  static void bind(engine::Binder<ScreenController>& b);

 private:
  void begin_page_move();
  void PageChangeHandler(int page);
  void TransMoveCallBack();
  void show_blocker();
  void set_button(engine::Object* b, bool on);
  void apply_cover();
  bool cover_owned_ = false;
};

}  // namespace game
