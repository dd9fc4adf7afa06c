// The object state update (UpdObjectData: the state word, then the object's first open
// checkpoint) against a bare "UPDATE ObjectDataSource SET stat = ? WHERE name = ?", on tables of
// the shipped size (the rows of content/bundles/myresources) and of 15,000 objects (a checkpoint
// for every object). Prints the ratio at each size: it should stay near its floor and not grow
// with the table.
#include "engine/core/log.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/save_health.hpp"

#include "bench/timing_reporter.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace game;

namespace {

std::string read_sheet(const char* name) {
  std::ifstream in(fs::path(MZ_CONTENT_DIR) / "bundles" / "myresources" / (std::string(name) + ".csv"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string object_name(int i) { return std::string(1, char('a' + i % 8)) + "_object_" + std::to_string(i); }

// Range 0: the shipped sheets; otherwise a generated sheet of that many objects.
struct Tables {
  explicit Tables(int objects) : dir(fresh_folder()), db(dir), loader(&db), qm(&db) {
    engine::log::set_enabled(false);
    db.create_table<SaveDataSource>();
    db.create_table<ObjectDataSource>();
    db.create_table<ProgressDataSource>();
    // The indexes a seeded save has: both sides look a row up the way the game's tables allow.
    ensure_state_indexes(db);
    db.begin();
    loader.ViewCSV(read_sheet("SAVEDATA"), "SaveDataSource");
    if (objects == 0) {
      loader.ViewCSV(read_sheet("OBJECTDATA"), "ObjectDataSource");
      loader.ViewCSV(read_sheet("PROGRESS"), "ProgressDataSource");
    } else {
      std::string o = "name_jp,name,stat,section_data,action_data,trigger_data\n";
      std::string p = "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n";
      for (int i = 0; i < objects; ++i) {
        o += "obj" + std::to_string(i) + "," + object_name(i) + ",," + std::string(1, char('A' + i % 8)) + ",Win,\n";
        p += object_name(i) + ",OPEN,9,9,9," + std::to_string(i / 10 + 1) + "," + std::to_string(i / 1250 + 1) + "\n";
      }
      loader.ViewCSV(o, "ObjectDataSource");
      loader.ViewCSV(p, "ProgressDataSource");
    }
    db.commit();
    auto rows = db.query_rows("SELECT name FROM ObjectDataSource", {});
    if (rows)
      for (auto& r : *rows) names.push_back(r.front().as_text());
    // Spread the calls over the table.
    for (size_t i = 0; i < names.size(); ++i) std::swap(names[i], names[(i * 7919) % names.size()]);
  }
  ~Tables() {
    db.close();
    fs::remove_all(dir);
  }
  static fs::path fresh_folder() {
    std::string tmpl = (fs::temp_directory_path() / "mz-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }
  fs::path dir;
  SqlDatabase db;
  HttpCsvLoader loader;
  QueryManager qm;
  std::vector<std::string> names;
};

void BM_BareUpdate(benchmark::State& state) {
  Tables t(int(state.range(0)));
  size_t i = 0;
  const std::string words[] = {"OPEN", "USED"};
  for (auto _ : state) {
    t.db.execute("UPDATE ObjectDataSource SET stat = ? WHERE name = ?",
                 {words[(i / t.names.size()) % 2], t.names[i % t.names.size()]});
    ++i;
  }
}
BENCHMARK(BM_BareUpdate)->Arg(0)->Arg(15000)->Unit(benchmark::kMicrosecond);

void BM_UpdObjectData(benchmark::State& state) {
  Tables t(int(state.range(0)));
  size_t i = 0;
  const std::string words[] = {"OPEN", "USED"};
  for (auto _ : state) {
    if (i > 0 && i % t.names.size() == 0) {  // every checkpoint is passed: start the stage again
      state.PauseTiming();
      t.qm.UpdObjectDataReset();
      state.ResumeTiming();
    }
    t.qm.UpdObjectData(t.names[i % t.names.size()], words[(i / t.names.size()) % 2]);
    ++i;
  }
}
BENCHMARK(BM_UpdObjectData)->Arg(0)->Arg(15000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_benchmarks(argc, argv, [](const bench::TimingReporter& r) {
    for (const char* size : {"0", "15000"}) {
      auto u = r.time(std::string("BM_UpdObjectData/") + size), b = r.time(std::string("BM_BareUpdate/") + size);
      if (!u || !b || *b <= 0) continue;
      std::printf("object state update / bare UPDATE at %s rows: %.2f  (%.2f us vs %.2f us)\n",
                  std::string(size) == "0" ? "shipped" : size, *u / *b, *u, *b);
    }
  });
}
