#pragma once
// The bases of item-like object scripts. Object scripts are reached by method name from the area
// scripts, the up-window stack and the inventory (Init, CheckExec, ShouldTask, OptionalTask, the
// properties DeleteObjects / Delobjctes); a script class is named exactly as the scene object it
// serves, and several operations derive object names from that class name.
//
// item_common: objects shown on screens, in up windows and in the item close-up; its Init(stat)
// waits until the windows and the inventory are ready and then runs InitTask(stat) once.
#include "engine/core/registry.hpp"

#include <functional>
#include <string>
#include <vector>

namespace game {

class ItemController;
class UpitemController;
class UpwinController;
class ScreenController;
class GameController;
class QueryManagerScript;
class StageServices;

class item_common : public engine::Component {
 public:
  MZ_SCRIPT(item_common, engine::Component);

  // The eight areas; the letter is 'A' + the value.
  enum class WinType { A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7 };
  static char letter(WinType t) { return char('A' + int(t)); }

  StageServices* services = nullptr;  // the stage's shared look-ups (StageServices)
  ItemController* itemController = nullptr;
  UpitemController* upitemController = nullptr;
  UpwinController* upwinController = nullptr;
  ScreenController* screenController = nullptr;
  GameController* gameController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  engine::Object* Screen = nullptr;
  engine::Object* UpItem = nullptr;
  engine::Object* UI = nullptr;
  std::vector<engine::Object*> Delobjctes;
  engine::Object* w_open = nullptr;

  virtual void InitTask(const std::string& stat) = 0;
  virtual bool CheckExec() { return true; }

  // Starts the initialisation wait with the state word; a missing (null) word does nothing.
  void Init(engine::Value stat);
  engine::Object* ReferenceScreenItem(WinType type);
  engine::Object* GetWin2(WinType type, const std::string& parentName);

  static void bind(engine::Binder<item_common>& b);

 protected:
  void AddDependence(WinType type, const std::string& parentName);
  void AddDependenceScreen(WinType type);
  void AddAutoDependence();
  void dispose();
  // The area's screen object (wherever it is), and a window of the area by name.
  engine::Object* ReferenceScreen(WinType type);
  engine::Object* ReferenceWindow(WinType type, const std::string& parentName);
  // Uses an item up ("USED", out of the inventory); takes a held item out of the inventory.
  void UseDependItem(const std::string& name);
  void SafetyItemUse(const std::string& itemName);
  void SetSelfState(const std::string& state);
  void SetWinState(const std::string& state);
  bool IsCompleteUsed(const std::string& item);
  bool ItemExist(const std::string& name);
  engine::Object* GetItemBoxElement(const std::string& name);
  void replaceObj(const std::string& src, const std::string& dst, engine::Object* renameObject);
  void SetButton(std::function<void()> action);
  void StageCheck() {}

  engine::Object* window_root(WinType type);
  engine::Object* screen_content();
};

}  // namespace game
