#pragma once
// The townspeople who only talk: the shrine's priest (humanA), the shrine's caretaker who
// sweeps its grounds (humanB) and the neighbourhood child (humanC). Each gives its object a
// button if it has none and answers a tap with the line of the stage being played (the stage
// manager's number).
#include "engine/core/registry.hpp"

#include <string>

namespace game {

class GameController;
class QueryManagerScript;

class human_common : public engine::Component {
 public:
  GameController* gameController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  void Check();
  void start() override;
  static void bind(engine::Binder<human_common>& b);

 protected:
  // The conversation for a stage; "" says nothing.
  virtual std::string line_for(int stage) = 0;
};

class humanA : public human_common {
 protected:
  std::string line_for(int stage) override;
};

class humanB : public human_common {
 protected:
  std::string line_for(int stage) override;
};

class humanC : public human_common {
 protected:
  std::string line_for(int stage) override;
};

}  // namespace game
