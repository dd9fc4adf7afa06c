#pragma once
// The stage scene's query manager: the scene script registered as "QueryManager" that the scene's
// scripts reach by the injection id "QueryManager". It is the data layer's QueryManager on the
// state tables of the data folder (the preference store's folder), opened on first use.
#include "engine/core/registry.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/sql.hpp"

#include <memory>

namespace game {

class QueryManagerScript : public engine::Component, public QueryManager {
 public:
  MZ_SCRIPT(QueryManagerScript, engine::Component, "QueryManager");
  void awake() override;
  static void bind(engine::Binder<QueryManagerScript>& b);

 private:
  std::unique_ptr<SqlDatabase> db_;
};

}  // namespace game
