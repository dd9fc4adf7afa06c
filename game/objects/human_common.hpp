#pragma once
// The base of the townspeople who only talk (humanA, humanB, humanC in people.hpp): each gives
// its object a button if it has none and answers a tap with the line of the stage being played
// (the stage manager's number).
#include "engine/core/registry.hpp"

#include <string>

namespace game {

class GameController;
class QueryManagerScript;

class human_common : public engine::Component {
 public:
  MZ_SCRIPT(human_common, engine::Component);
  GameController* gameController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  void Check();
  void start() override;
  static void bind(engine::Binder<human_common>& b);

 protected:
  // The conversation for a stage; "" says nothing.
  virtual std::string line_for(int stage) = 0;
};

}  // namespace game
