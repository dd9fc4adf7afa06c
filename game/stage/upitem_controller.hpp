#pragma once
// UpitemController: the item close-up, one inventory item enlarged over everything. It is an
// area script too, over all object rows, so the objects inside the close-ups take part in the
// same tap dispatch. Close-ups live under "Hiddens" of the close-up root and move to "Show" while
// open; grouping containers marked SplitHidden are dissolved into "Hiddens" once at set-up.
#include "game/stage/abcdefg.hpp"

#include <optional>

namespace game {

class UpitemController;

class UpitemDelegate {
 public:
  virtual ~UpitemDelegate() = default;
  virtual void OnBeginItemOpen(UpitemController*) {}
  virtual void OnCompleteItemOpen(UpitemController*) {}
  virtual void OnFailedItemOpen(UpitemController*) {}
  virtual void OnBeginItemClose(UpitemController*) {}
  virtual void OnCompleteItemClose(UpitemController*) {}
  virtual void OnFailedItemClose(UpitemController*) {}
  virtual void HookEventOnOpenPrev(UpitemController*, const std::string& old_name, const std::string& new_name) = 0;
};

class UpitemController : public ABCDEFG {
 public:
  MZ_SCRIPT(UpitemController, ABCDEFG);
  engine::Object* Show = nullptr;
  engine::Object* Hiddens = nullptr;
  engine::Object* Close = nullptr;
  std::string currentObjectName;
  UpitemDelegate* upitemDelegate = nullptr;

  void InitItemDataSource();
  // Shows the close-up of an item; std::nullopt stands for a missing name.
  void open(std::optional<std::string> objectName);
  void close();
  void objInit() override;
  int NextSection(const std::string&) override { return 0; }
  void OnShowScreen() override {}

  // The close-up objects: a tap trigger and a pick-up script on every object row child, and the
  // item script on the close-up itself.
  void attachActionsUpitem(engine::Object* holder, const std::vector<ObjectDataSource>& rows);

  static void bind(engine::Binder<UpitemController>& b);

 private:
  void item_move(const char* op, engine::Object* src, engine::Object* dst);
  void open_by_name(engine::Value objectName);
};

}  // namespace game
