#pragma once
// ABCDEFG: the base of the area scripts A … H (one per screen) and of the item close-up. An area
// script loads the object rows of its area (its class name is the area letter), puts a tap
// trigger on every object of its screen and of its up windows that has a row, gives pick-up
// objects their pick-up scripts, hands every object its state word, and turns each tap into the
// action of the object's row: "Win" opens the object's up window, "Get" gives the item,
// "Gimmick" opens the window and runs its gimmick. The object scripts are reached by method name
// ("PrepareTask", "CheckExec", "ShouldTask", "OptionalTask", "Gimmick", "Init") and property
// name ("DeleteObjects", "Delobjctes").
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "game/data/records.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class GameController;
class ItemController;
class UpwinController;
class UpitemController;
class ScreenController;
class QueryManagerScript;
class StageServices;
class StageCommon;

// A veto consulted before an up window of a "Win" object opens.
class StageEventHook {
 public:
  virtual ~StageEventHook() = default;
  virtual bool ShouldResponse(engine::Object* screen, const std::string& name) = 0;
};

using OnCompleteStart = std::function<void()>;

class ABCDEFG : public engine::Component {
 public:
  MZ_SCRIPT(ABCDEFG, engine::Component);
  ABCDEFG();

  std::string TAG = "ABCDEFG";
  StageServices* services = nullptr;  // the stage's shared look-ups (StageServices)
  GameController* gameController = nullptr;
  ItemController* itemController = nullptr;
  engine::Object* hintController = nullptr;
  UpwinController* upwinController = nullptr;
  UpitemController* upitemController = nullptr;
  ScreenController* screenController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  engine::Object* Screen = nullptr;
  engine::Object* UpWindow = nullptr;
  engine::Object* UpItem = nullptr;
  engine::Object* Game = nullptr;
  std::vector<ObjectDataSource> sourceStore;
  std::map<std::string, engine::Object*> objectStore;
  bool isCompleteStart = false;
  OnCompleteStart onCompleteStart;
  std::vector<StageEventHook*> StageEventHooks;
  std::vector<std::string> SUFIXLIST{"", "_open", "_close"};
  std::vector<std::string> STATUSLIST{"OPEN", "AVAILABLE", "NOT_OPEN", "NOT_AVAILABLE"};
  std::vector<std::string> OBJCHECK{"", "_obj"};
  std::map<std::string, std::map<std::string, bool>> itemUseStore;

  // The area's screen has been shown.
  virtual void OnShowScreen() {}
  virtual int NextSection(const std::string& Key);
  virtual int NextRow(const std::string& Key);
  virtual bool ShouldMove(const std::string& Key);
  virtual void OnAttachScript() {}
  // The tap dispatch.
  virtual void actionTask(engine::Object* obj);
  // Hands objects their state words (areas add their per-stage objects after the base pass).
  virtual void objInit();
  virtual bool OnBackEvent() { return true; }

  void start() override;

  void InitDataSource();
  void GoNext(const std::string& Key);
  // The handler of every tap trigger: acts on the object under the pointer.
  void action(engine::Vec2 pointer);

  // The class name, which is the area letter (or the close-up controller's name).
  std::string class_name() const;
  // The holder "Hiddens/Win" + class name under UpWindow (null when missing).
  engine::Object* window_holder() const;
  void attachTrigger(engine::Object* o);
  void attachGetItemScript(engine::Object* child, const ObjectDataSource& row);
  // Init(stat) for every descendant of `root` whose name (first "w_" removed) has a row.
  void recursion(engine::Object* root);

  static void bind(engine::Binder<ABCDEFG>& b);

 protected:
  // The stage being played (the game controller's, else the chosen one).
  int stage_no() const;
  // The stage script of the stage being played on the stage root, or null.
  StageCommon* stage_script() const;
  // Shows or hides a descendant of the area's screen object ("a/b" for deeper ones).
  void set_shown(std::string_view path, bool on);
  void set_raycast(std::string_view path, bool on);
  // Applies the area's rows of area_stage_rows() for the stage being played.
  void apply_stage_rows();
  // What every area does when its screen is shown: its pattern of the left, right and bottom
  // move buttons, the stage's screen-moved notice, its own extras, and Back mode kept at Back.
  void show_area(char letter, bool left, bool right, bool bottom, const std::function<void()>& extras);
  const ObjectDataSource* row_named(std::string_view name) const;
};

}  // namespace game
