#pragma once
// Title: the title screen's script. It plays the title music (the quieter evening tune and the
// cleared background once the ending has been seen, preference "ENDING" = "CLEAR"), and its
// buttons start the story (the opening, then stage 1) or open the stage select; the privacy and
// messenger buttons reach the outside-services scripts by name.
#include "engine/core/registry.hpp"

namespace game {

class QueryManagerScript;

class Title : public engine::Component {
 public:
  MZ_SCRIPT(Title, engine::Component);
  engine::Object* StartBtn = nullptr;
  engine::Object* StageSelectBtn = nullptr;
  engine::Object* PrivacyBtn = nullptr;
  engine::Object* LineWindow = nullptr;
  engine::Object* logo = nullptr;
  engine::Object* clearbg = nullptr;
  engine::Object* RestoreView = nullptr;
  engine::Object* RestoreBtn = nullptr;
  bool isClear = false;
  QueryManagerScript* querymanager = nullptr;

  void GameStart();
  void LoadGame();
  void PrivacyShow();
  void LineWindowOpen();
  void RestoreViewHide();

  void start() override;
  static void bind(engine::Binder<Title>& b);

 private:
  void leave(const char* scene);
};

}  // namespace game
