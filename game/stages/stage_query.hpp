#pragma once
// Stage_query: the stage loader. Before a stage starts it rewinds every object state and
// checkpoint and replays the progress sheet's rows of all earlier stages, so that stage n always
// begins as if stages 1 … n−1 had just been solved; then it tells the stage root
// ("recieve_stagequery").
//
// Main thread only.
#include "engine/core/registry.hpp"
#include "game/data/csv_reader.hpp"

#include <memory>
#include <string>
#include <vector>

namespace game {

class QueryManagerScript;
class HttpCsvLoader;

class Stage_query : public engine::Component {
 public:
  MZ_SCRIPT(Stage_query, engine::Component);
  QueryManagerScript* queryManager = nullptr;
  engine::Object* game = nullptr;
  std::vector<CSVReader::Row> res;
  int stagenum = 0;
  std::string stagenum_str;

  void init_stagequery(int num);
  // The remote sheet's arrival.
  void CSVLoaded(const std::string& text);
  // The resource bundle's sheet.
  void localCsvLoaded(const std::string& text);

  static void bind(engine::Binder<Stage_query>& b);
  Stage_query();
  ~Stage_query() override;

 private:
  // Replays the rows of the earlier stages; returns false when it had to stop early.
  bool replay();
  void tell_root();
  std::unique_ptr<HttpCsvLoader> loader_;
};

}  // namespace game
