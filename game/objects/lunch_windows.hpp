#pragma once
// Stage 1's lunch at the low table. w_a_table is the placement puzzle: tea poured at the four
// places (back, right, front, left) and each of the four pairs of chopsticks laid at its
// owner's place; pairs laid in the wrong order can be taken back by tapping their place with
// nothing selected, until the order is right. w_a_lunch is the meal itself: rice balls, tea and
// somen eaten by taps, after which the stage script clears the table.
#include "engine/core/routine.hpp"
#include "game/objects/item_common.hpp"

#include <array>
#include <string>
#include <vector>

namespace engine {
class Animator;
}

namespace game {

class w_a_table : public item_common {
 public:
  static constexpr std::array<const char*, 4> kPositions{"back", "right", "front", "left"};

  std::vector<int> chopstickPos{0, 0, 0, 0};
  std::string chopstickAnswer;
  int teaCount = 0;
  engine::Object* aChopstickObject = nullptr;
  std::vector<engine::Object*> aTeaObjectList;

  void InitTask(const std::string& stat) override;
  // A tap on one of the four places (0 back, 1 right, 2 front, 3 left).
  void Check(int position);
  // The chopsticks numbers of the places, in place order ("4312"; 0 for an empty place).
  std::string CurrentOrder() const;
  static void bind(engine::Binder<w_a_table>& b);

 private:
  engine::Object* place(int position) const;
  void pour(int position);
  void lay(int position, int pair);
  void take_back(int position);
  void check_complete();
  bool complete_ = false;
};

class w_a_lunch : public item_common {
 public:
  std::vector<engine::Object*> riceBallPictures;
  std::vector<engine::Object*> teaPictures;
  std::vector<engine::Object*> somenPictures;
  // The chopsticks lifting the noodles, played while a mouthful of somen is eaten.
  engine::Animator* eatSomenAnime = nullptr;
  std::string eatSomenClip = "EatSomen";
  engine::Object* aChopstickObject = nullptr;
  std::vector<engine::Object*> aTeaObjectList;
  int riceBallCount = 0;
  int teaCount = 0;
  int somenCount = 0;
  bool isSomenEating = false;

  void InitTask(const std::string&) override {}
  void EatRiceBall();
  void DrinkTea();
  void EatSomen();
  static void bind(engine::Binder<w_a_lunch>& b);

 private:
  static void bite(std::vector<engine::Object*>& pictures, int& count);
  engine::Routine SomenRoutine();
  void check_complete();
  bool complete_ = false;
};

}  // namespace game
