#pragma once
// ItemController: the ten-box inventory. Obtaining an item moves its icon from the hidden holder
// into the first empty box; tapping a box selects its item (what the player "holds"), tapping
// again opens the item's close-up, a third tap deselects. Using an item consumes or returns its
// icon. Boxes fill in order and never compact. What the player owns is stored as the items'
// state words, not here.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Image;
}

namespace game {

class GameController;
class ScreenController;
class UpitemController;
class QueryManagerScript;

class ItemController : public engine::Component {
 public:
  MZ_SCRIPT(ItemController, engine::Component);
  QueryManagerScript* queryManager = nullptr;
  engine::Object* UpItem = nullptr;
  engine::Object* Hiddenbox = nullptr;
  GameController* gamecontroller = nullptr;
  ScreenController* screencontroller = nullptr;
  UpitemController* upitemcontroller = nullptr;
  engine::Object* ContorollerObject = nullptr;
  engine::Object* UI = nullptr;
  std::string itemFocusOnSprite;
  std::string itemFocusOffSprite;
  engine::Object* ItemFocusObj = nullptr;
  engine::Object* box0 = nullptr;
  engine::Object* box1 = nullptr;
  engine::Object* box2 = nullptr;
  engine::Object* box3 = nullptr;
  engine::Object* box4 = nullptr;
  engine::Object* box5 = nullptr;
  engine::Object* box6 = nullptr;
  engine::Object* box7 = nullptr;
  engine::Object* box8 = nullptr;
  engine::Object* box9 = nullptr;
  // Per box: flag 0 = selected, flag 1 = close-up opened.
  std::vector<int> isItem1_Stat{0, 0}, isItem2_Stat{0, 0}, isItem3_Stat{0, 0}, isItem4_Stat{0, 0}, isItem5_Stat{0, 0};
  std::vector<int> isItem6_Stat{0, 0}, isItem7_Stat{0, 0}, isItem8_Stat{0, 0}, isItem9_Stat{0, 0}, isItem10_Stat{0, 0};
  int isThutorial_syokai = 9;
  int isThutorial_nikai = 9;
  int isThutorial_sankai = 9;
  std::array<engine::Object*, 10> ItemBoxs{};
  std::map<std::string, std::function<void()>> CompleteInitItems;
  bool isCompleteInit = false;

  void InitItem();
  void ItemGet(engine::Object* item, const std::vector<engine::Object*>& delobj, bool openWin);
  void ItemGet(const std::string& name, const std::vector<engine::Object*>& delobj, bool openWin);
  void ItemUse(engine::Object* icon);
  void ItemUsed(engine::Object* icon);
  void ItemUsedWithoutDestroy(engine::Object* icon);
  void ItemUsedWithoutConsume(engine::Object* icon);
  void ItemGetWithoutDestroy(engine::Object* item);
  void ItemGetWithoutUpWindow(engine::Object* item);
  void ItemGetOnStart(const std::string& name);
  engine::Object* getItemInfoWithName(const std::string& objname, int index);
  bool checkItemExistWithName(const std::string& objname, int index);
  engine::Object* createItemWithName(const std::string& name);
  void ItemAllInteractableNO();
  void ItemAllInteractableYES();
  void AddCompleteInitItem(const std::string& key, std::function<void()> action);
  void SetOpacity(engine::Image* image, float alpha);
  void UpWindowOpen() {}
  void UpWindowClose() {}
  void hiddenCloseButton() {}
  void showCloseButton() {}
  engine::Routine Thutorial_wait();
  engine::Routine Thutorial_wait2();
  engine::Routine Thutorial_wait3();

  // The selected / opened flags of box i (0 … 9).
  std::vector<int>& box_stat(int i);
  // The index of `box` among the ten boxes, or -1.
  int box_index(const engine::Object* box) const;

  void start() override;
  static void bind(engine::Binder<ItemController>& b);

 private:
  void set_frame(engine::Object* box, const std::string& sprite);
  void all_frames_off();
  void StatMake(int keep);
  void clear_all_flags();
  engine::Object* first_free_box() const;
  engine::Object* icon_named(const std::string& name) const;
  void ItemGetByName(std::string name, std::vector<engine::Object*> delobj, bool openWin);
  void ItemGetValue(engine::Value item, std::vector<engine::Object*> delobj, bool openWin);
};

}  // namespace game
