#pragma once
// The people of the neighbourhood who are not tied to one area's objects: the townspeople who
// only talk (humanA the shrine's priest, humanB the caretaker who sweeps its grounds, humanC the
// neighbourhood child; each answers with the line of the stage being played) and the children
// who take an item in later stages (ai_kenken, st8_takeshi, st9_ai).
#include "game/objects/human_common.hpp"
#include "game/objects/item_use_common.hpp"

namespace game {

class humanA : public human_common {
 public:
  MZ_SCRIPT(humanA, human_common);
 protected:
  std::string line_for(int stage) override;
};

class humanB : public human_common {
 public:
  MZ_SCRIPT(humanB, human_common);
 protected:
  std::string line_for(int stage) override;
};

class humanC : public human_common {
 public:
  MZ_SCRIPT(humanC, human_common);
 protected:
  std::string line_for(int stage) override;
};

class ai_kenken : public w_item_use_common {
 public:
  MZ_SCRIPT(ai_kenken, w_item_use_common);
  std::vector<engine::Object*> AiObjs;
  std::string TargetItemName() override { return "item_okashi"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
  void start() override;
  void update() override;
  static void bind(engine::Binder<ai_kenken>& b);

 private:
  float since_start_ = 0;
  size_t next_ = 0;
  bool running_ = false;
  bool stopped_ = false;
};

class st8_takeshi : public w_item_use_common {
 public:
  MZ_SCRIPT(st8_takeshi, w_item_use_common);
  std::string TargetItemName() override { return "item_taketonbo"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

class st9_ai : public w_item_use_common {
 public:
  MZ_SCRIPT(st9_ai, w_item_use_common);
  std::string TargetItemName() override { return "item_suika_1piece"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string&) override {}
};

// Registers the scripts of this file.
void register_people(engine::Registry& r);

}  // namespace game
