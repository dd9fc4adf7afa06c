/*
 * Sets up and takes down the running scene that the story tests play in. SetUp first clears the
 * app-wide scripts and the ad network, then writes the save and picks the stage, and only then
 * loads the scene, adds the recorder and loads the sheets. The helpers look objects up by path on
 * each call; only the recorder is kept as a pointer. Expected texts and row numbers are parsed
 * from the shipped CSV files, so the tests follow the content when it changes.
 */
#include "story_scene.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/csv_reader.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/data/sql.hpp"
#include "support/seed.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <sstream>

namespace story_testing {

namespace {
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
const std::string kSdkKey(86, 'k');
}  // namespace

std::vector<std::string> StageMessages::events() const {
  std::vector<std::string> out;
  // Drops only the row progress: "SerifShowNowrow(12)" goes, while "SerifShowFinishrow(12)" stays
  // because its prefix differs.
  for (auto& g : got)
    if (!g.starts_with("SerifShowNowrow")) out.push_back(g);
  return out;
}

void StageMessages::bind(engine::Binder<StageMessages>& b) {
  b.method<&StageMessages::SerifAreaCloseEvent>("SerifAreaCloseEvent")
      .method<&StageMessages::SerifShowNowrow>("SerifShowNowrow")
      .method<&StageMessages::SerifShowFinishrow>("SerifShowFinishrow")
      .method<&StageMessages::OnStoryTestEvent>("OnStoryTestEvent")
      .method<&StageMessages::OnStoryTestEnd>("OnStoryTestEnd");
}

void StoryScene::SetUp() {
  EngineFixture::SetUp();
  // Static, so the type is registered by the first test of the process and not again by later
  // ones.
  static bool registered = false;
  if (!registered) {
    registered = true;
    engine::Registry::instance().add<StageMessages>();
  }
  // The previous test's app-wide scripts are gone with its engine.
  engine::Singleton<game::SoundManager>::reset();
  engine::Singleton<game::VideoAds>::reset();
  engine::Singleton<game::StageManager>::reset();
  game::MainResources::instance().reset();
  auto& net = engine::AdNetwork::instance();
  net.reset();
  engine::AdNetwork::Settings s;
  s.load_delay = 0;
  net.configure(s);
  net.initialize(kSdkKey);
  ASSERT_TRUE(net.wait_idle());
  seed();
  // Chosen before the load, so the scene starts with stage 1 already set.
  game::StageManager::Instance()->stageno = 1;
  ASSERT_TRUE(load("StoryTest"));
  frames(1);
  // Added to the loaded scene's own object, so the pointer holds only as long as that scene does.
  stage_ = find("/GAME")->add_component<StageMessages>();
  serif()->loadSerif(1);
  gc()->initGameComplete();
  // Both flags must be up before a test starts, or a conversation or hint could be asked for
  // without its sheet.
  ASSERT_TRUE(gc()->isSerifComplete);
  ASSERT_TRUE(gc()->isHintComplete);
  // The video ads made on first use load one ad of each format.
  game::VideoAds::Instance();
  settle_ads();
}

void StoryScene::TearDown() {
  // The network goes first, while the engine that its callbacks post into still stands.
  engine::AdNetwork::instance().reset();
  EngineFixture::TearDown();
}

void StoryScene::seed() { testing_support::seed_save(data_dir, engine::content_folder() / "bundles" / "myresources"); }

game::SerifController* StoryScene::serif() const {
  return find("/Controller/SerifController")->get_component<game::SerifController>();
}
game::HintController* StoryScene::hints() const {
  return find("/Controller/HintController")->get_component<game::HintController>();
}
game::GameController* StoryScene::gc() const {
  return find("/Controller/GameController")->get_component<game::GameController>();
}
game::QueryManagerScript* StoryScene::qm() const {
  return find("/Controller/QueryManager")->get_component<game::QueryManagerScript>();
}

// A missing object counts as not shown, just like an inactive one.
bool StoryScene::shown(const std::string& path) const {
  engine::Object* o = find(path);
  return o && o->active_in_hierarchy();
}

std::string StoryScene::text_of(const std::string& path) const {
  engine::Object* o = find(path);
  auto* t = o ? o->get_component<engine::Text>() : nullptr;
  // The marker carries the path, so a failed comparison tells which object or text was not found.
  return t ? t->text : "<no text at " + path + ">";
}

bool StoryScene::run_until(const std::function<bool()>& done, float seconds) {
  // Counts 60 frames to a second: the default 3 seconds is 180 frames.
  const int n = int(seconds * 60.f);
  for (int i = 0; i < n; ++i) {
    if (done()) return true;
    frames(1);
  }
  // One more look after the last frame, so a condition met by that very frame still counts.
  return done();
}

void StoryScene::settle_ads() {
  // A callback may post main-thread work that starts more network work (a reload): go round
  // until both sides are quiet.
  for (int i = 0; i < 20; ++i) {
    // The queue is looked at only once the network is idle; before that its thread could still be
    // posting.
    ASSERT_TRUE(engine::AdNetwork::instance().wait_idle());
    if (engine::MainThreadQueue::instance().pending() == 0) return;
    frames(1);
  }
}

// Rows count from 0 and the first match wins; -1 means the key is not in the first column of any
// row.
int StoryScene::row_of(const std::string& key) const {
  auto rows = game::CSVReader().ParseCSV(read_text(engine::content_folder() / "bundles" / "myresources" / "STAGE.csv"));
  for (size_t r = 0; r < rows.size(); ++r)
    if (!rows[r].empty() && rows[r][0] == key) return int(r);
  return -1;
}

std::string StoryScene::hint_row_text(int n) const {
  auto rows = game::CSVReader().ParseCSV(read_text(engine::content_folder() / "bundles" / "myresources" / "HINT.csv"));
  return n >= 0 && n < int(rows.size()) && rows[size_t(n)].size() > 1 ? rows[size_t(n)][1] : "<no row " + std::to_string(n) + ">";
}

void StoryScene::solve_current_checkpoint(int stage) {
  const int n = qm()->GetNoClearHintno(stage);
  SQLite::Database db((data_dir / "minamozaka.db").string());
  // The hint number is fixed before the loop, which stops once the current one moves on. A hint
  // with three open checkpoints takes three rounds; the guard ends a loop that makes no progress.
  for (int guard = 0; guard < 20 && qm()->GetNoClearHintno(stage) == n; ++guard) {
    // Asked afresh each round: a checkpoint solved in the round before no longer has isclear 9, so
    // the next one by id comes up.
    SQLite::Statement q(db, "SELECT object_name, clear_stat FROM ProgressDataSource WHERE stage_no = ? AND hint_no = ? "
                            "AND isclear = 9 ORDER BY id LIMIT 1");
    q.bind(1, stage);
    q.bind(2, n);
    ASSERT_TRUE(q.executeStep()) << "no open checkpoint for hint " << n;
    qm()->UpdObjectData(q.getColumn(0).getString(), q.getColumn(1).getString());
  }
  ASSERT_NE(qm()->GetNoClearHintno(stage), n);
}

}  // namespace story_testing
