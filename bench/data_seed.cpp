// The data layer's costs:
// - the first start's seeding of a generated 1,500-row object sheet (with the 20 stage rows and
//   a 1,500-row checkpoint sheet), all in one transaction as the boot does it, against the same
//   rows inserted as one autocommit statement each; the ratio is printed at the end;
// - GetObjectData and UpdObjectData per call on the seeded tables (no index on `name`: the
//   tables have only their primary keys).
// Each seeding run starts from a fresh data folder and ends with the database closed, so both
// sides pay for getting the rows onto the disk.
#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/first_start_seeder.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/save_health.hpp"

#include "bench/timing_reporter.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace game;

namespace {

constexpr int kObjects = 1500;

std::string save_sheet() {
  std::string s = "stage,stageclear_flg,hint1_flg,hint2_flg,hint3_flg,answer1_flg,answer2_flg,shortstory_flg,"
                  "minigame1_flg,minigame2_flg,minigame3_flg,minigame4_flg\n";
  for (int i = 1; i <= 20; ++i) s += std::to_string(i) + ",9,9,9,9,9,9,9,9,9,9,9\n";
  return s;
}

std::string object_name(int i) { return std::string(1, char('a' + i % 8)) + "_object_" + std::to_string(i); }

std::string object_sheet() {
  std::string s = "name_jp,name,stat,section_data,action_data,trigger_data\n";
  for (int i = 0; i < kObjects; ++i)
    s += "オブジェクト" + std::to_string(i) + "," + object_name(i) + ",," + std::string(1, char('A' + i % 8)) +
         ",Win,code@" + std::to_string(1000 + i) + "\n";
  return s;
}

std::string progress_sheet() {
  std::string s = "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n";
  for (int i = 0; i < kObjects; ++i)
    s += object_name(i) + ",OPEN,9,9,9," + std::to_string(i / 10 + 1) + "," + std::to_string(i / 125 + 1) + "\n";
  return s;
}

fs::path fresh_folder() {
  std::string tmpl = (fs::temp_directory_path() / "mz-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

MainResources& sheets() {
  static MainResources res = [] {
    MainResources r;
    const fs::path dir = fresh_folder();
    engine::Bundle::write(dir / "myresources",
                          {{"SAVEDATA", save_sheet()}, {"OBJECTDATA", object_sheet()}, {"PROGRESS", progress_sheet()}});
    r.set_bundle(*engine::Bundle::open(dir / "myresources"));
    fs::remove_all(dir);
    return r;
  }();
  return res;
}

void BM_FirstStartSeed(benchmark::State& state) {
  engine::log::set_enabled(false);
  auto& res = sheets();
  AppSettings settings;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = fresh_folder();
    engine::Prefs::instance().set_folder(dir);
    state.ResumeTiming();
    {
      SqlDatabase db(dir);
      HttpCsvLoader loader(&db);
      FirstStartSeeder seeder(db, loader, res, settings);
      bool title = false;
      seeder.load_scene = [&](const std::string&) { title = true; };
      seeder.Awake();
      seeder.Start();
      seeder.Update();
      if (!title) state.SkipWithError("the first start did not reach the title");
      db.close();
    }
    state.PauseTiming();
    engine::Prefs::instance().reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (20 + 2 * kObjects));
}
BENCHMARK(BM_FirstStartSeed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AutocommitSeed(benchmark::State& state) {
  engine::log::set_enabled(false);
  auto& res = sheets();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = fresh_folder();
    state.ResumeTiming();
    {
      SqlDatabase db(dir);
      HttpCsvLoader loader(&db);
      db.create_table<SaveDataSource>();
      db.create_table<ObjectDataSource>();
      db.create_table<ProgressDataSource>();
      loader.ViewCSV(*res.text("SAVEDATA"), "SaveDataSource");  // every insert its own statement
      loader.ViewCSV(*res.text("OBJECTDATA"), "ObjectDataSource");
      loader.ViewCSV(*res.text("PROGRESS"), "ProgressDataSource");
      db.close();
    }
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (20 + 2 * kObjects));
}
BENCHMARK(BM_AutocommitSeed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A seeded database for the per-call benchmarks.
struct Seeded {
  Seeded() : dir(fresh_folder()), db(dir), loader(&db), qm(&db) {
    engine::log::set_enabled(false);
    db.create_table<SaveDataSource>();
    db.create_table<ObjectDataSource>();
    db.create_table<ProgressDataSource>();
    ensure_state_indexes(db);  // as the first start makes them
    db.begin();
    loader.ViewCSV(save_sheet(), "SaveDataSource");
    loader.ViewCSV(object_sheet(), "ObjectDataSource");
    loader.ViewCSV(progress_sheet(), "ProgressDataSource");
    db.commit();
    for (int i = 0; i < kObjects; ++i) names.push_back(object_name((i * 7919) % kObjects));  // spread over the table
  }
  ~Seeded() {
    db.close();
    fs::remove_all(dir);
  }
  fs::path dir;
  SqlDatabase db;
  HttpCsvLoader loader;
  QueryManager qm;
  std::vector<std::string> names;
};

// The health check every later start makes before the title (quick_check and the schema), on a
// save of the bench's size; it should stay a few milliseconds.
void BM_SaveQuickCheck(benchmark::State& state) {
  Seeded s;
  s.db.close();
  const fs::path file = s.dir / std::string(SqlDatabase::kFileName);
  for (auto _ : state) {
    auto h = check_save_database(file);
    if (!h.healthy) state.SkipWithError(h.problem.c_str());
  }
}
BENCHMARK(BM_SaveQuickCheck)->Unit(benchmark::kMillisecond);

void BM_GetObjectData(benchmark::State& state) {
  Seeded s;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.qm.GetObjectData(s.names[i++ % s.names.size()]));
}
BENCHMARK(BM_GetObjectData)->Unit(benchmark::kMicrosecond);

void BM_UpdObjectData(benchmark::State& state) {
  Seeded s;
  size_t i = 0;
  const std::string words[] = {"OPEN", "USED"};
  for (auto _ : state) {
    if (i > 0 && i % s.names.size() == 0) {  // every checkpoint is passed: start the stage again
      state.PauseTiming();
      s.qm.UpdObjectDataReset();
      state.ResumeTiming();
    }
    s.qm.UpdObjectData(s.names[i % s.names.size()], words[(i / s.names.size()) % 2]);
    ++i;
  }
}
BENCHMARK(BM_UpdObjectData)->Unit(benchmark::kMicrosecond);

// Console output plus the seeding ratio.
}  // namespace

int main(int argc, char** argv) {
  return bench::run_benchmarks(argc, argv, [](const bench::TimingReporter& r) {
    auto t = r.time("BM_FirstStartSeed"), a = r.time("BM_AutocommitSeed");
    if (!t || !a || *a <= 0) return;
    std::printf("\nfirst-start seeding (one transaction) / one autocommit statement per row = %.3f  (%.1f ms vs %.1f ms)\n",
                *t / *a, *t, *a);
  });
}
