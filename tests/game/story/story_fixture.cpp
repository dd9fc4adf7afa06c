/*
 * Builds the small world in which the dialogue and hint tests run, and gives them ways to look
 * into it. SetUp() clears the shared singletons and prepares a temporary content folder; start()
 * then seeds the database, installs the sheets as a bundle and loads the scene, in that order, so
 * the scripts find their data when they begin. After that the accessors find controllers and texts
 * by path, and listen() records the rows that the serif controller reports. The ad helpers
 * alternate between waiting for the network and running frames, because ad results arrive through
 * the main thread's queue.
 */
#include "story_fixture.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/data/sql.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"

#include <filesystem>

namespace story_testing {

namespace fs = std::filesystem;

// These names are what an "event:" cell in a sheet refers to, such as "event:Stage_End".
void StageJournal::bind(engine::Binder<StageJournal>& b) {
  b.method<&StageJournal::SerifAreaCloseEvent>("SerifAreaCloseEvent")
      .method<&StageJournal::SerifShowFinishrow>("SerifShowFinishrow")
      .method<&StageJournal::Stage_Event>("Stage_Event")
      .method<&StageJournal::Stage_End>("Stage_End");
}
void StageJournal2::bind(engine::Binder<StageJournal2>& b) {
  b.method<&StageJournal::Stage_Event>("Stage_Event");
}

namespace {
// The object names matter: the fixture's accessors and path constants, and the references inside
// GameController, all use absolute paths such as /Controller/SerifController. Renaming an object
// here means changing those as well.
constexpr const char* kScene = R"({"objects": [
 {"name": "GAME", "components": [{"type": "StageJournal"}]},
 {"name": "Controller", "children": [
   {"name": "GameController", "components": [{"type": "GameController", "Game_": "/GAME",
     "serifController": "/Controller/SerifController", "hintController": "/Controller/HintController",
     "HintWindow": "/Canvas/HintWindow"}]},
   {"name": "SerifController", "components": [{"type": "SerifController"}]},
   {"name": "HintController", "components": [{"type": "HintController"}]},
   {"name": "QueryManager", "components": [{"type": "QueryManager"}]}]},
 {"name": "Canvas", "rect": {"fill": true}, "children": [
   {"name": "UI", "rect": {"fill": true}, "children": [
     {"name": "UIHeader"}, {"name": "Itembox"}, {"name": "MoveArea"}]},
   {"include": "story/serif_window"},
   {"include": "story/hint_window"}]}
]})";
}  // namespace

void StoryFixture::SetUp() {
  EngineFixture::SetUp();
  // Some tests call SetUp() again for each case on the same fixture object, so rows from the
  // previous case have to be dropped here.
  now_rows.clear();
  finish_rows.clear();
  // The registry is shared by the whole process while SetUp() runs many times, so the types are
  // added only the first time.
  static bool registered = false;
  if (!registered) {
    registered = true;
    engine::Registry::instance().add<StageJournal>("StageJournal");
    engine::Registry::instance().add<StageJournal2, StageJournal>("StageJournal2");
  }
  // Singletons outlive a scene. Without these resets, queued sounds, ad state or the chosen stage
  // would carry over from one test to the next.
  engine::Singleton<game::SoundManager>::reset();
  engine::Singleton<game::VideoAds>::reset();
  engine::Singleton<game::StageManager>::reset();
  game::MainResources::instance().reset();
  auto& net = engine::AdNetwork::instance();
  net.reset();
  engine::AdNetwork::Settings s;
  // Loads without delay and ads of one second keep the tests short. watch_ad() relies on that
  // second.
  s.load_delay = 0;
  s.rewarded_seconds = 1.f;
  s.interstitial_seconds = 1.f;
  net.configure(s);
  net.initialize(std::string(86, 'k'));
  ASSERT_TRUE(net.wait_idle());
  // The scene and the story prefabs in a content folder of the test's own.
  const fs::path real = engine::content_folder();
  use_temp_content();
  for (const char* p : {"story/serif_window.json", "story/hint_window.json", "ads/ad_overlay.json"}) {
    // copy_file() does not create folders, so the parent has to exist first.
    fs::create_directories((temp_content / "prefabs" / p).parent_path());
    fs::copy_file(real / "prefabs" / p, temp_content / "prefabs" / p);
  }
  write_content("scenes/T.json", kScene);
}

void StoryFixture::TearDown() {
  engine::AdNetwork::instance().reset();
  game::MainResources::instance().reset();
  EngineFixture::TearDown();
}

// Call it after SetUp(), and set objects_sheet and progress_sheet before it, since they are read
// here.
void StoryFixture::start(const std::string& serif_sheet, const std::string& hint_sheet, int stage) {
  {
    // The block destroys the loader and then the database before the scene loads. The loader holds
    // a pointer to the database, so it is declared second and goes first.
    game::SqlDatabase db(data_dir);
    ASSERT_TRUE(db.create_table<game::SaveDataSource>());
    ASSERT_TRUE(db.create_table<game::ObjectDataSource>());
    ASSERT_TRUE(db.create_table<game::ProgressDataSource>());
    game::HttpCsvLoader loader(&db);
    std::string save = "stage,stageclear_flg,hint1_flg,hint2_flg,hint3_flg,answer1_flg,answer2_flg,shortstory_flg,"
                       "minigame1_flg,minigame2_flg,minigame3_flg,minigame4_flg\n";
    // Twenty stages with all eleven flags at 9, a value that differs from a stored 0 or 1. A test
    // can thus tell a flag that was written from one left alone.
    for (int i = 1; i <= 20; ++i) save += std::to_string(i) + ",9,9,9,9,9,9,9,9,9,9,9\n";
    loader.ViewCSV(save, "SaveDataSource");
    loader.ViewCSV(objects_sheet, "ObjectDataSource");
    loader.ViewCSV(progress_sheet, "ProgressDataSource");
  }
  const fs::path bundle = data_dir / "myresources";
  ASSERT_TRUE(engine::Bundle::write(bundle, {{"STAGE", serif_sheet}, {"HINT", hint_sheet}}));
  auto b = engine::Bundle::open(bundle);
  ASSERT_TRUE(b);
  game::MainResources::instance().set_bundle(std::move(*b));
  // Set before the scene loads, so that scripts which read the stage number as they start see the
  // right one.
  game::StageManager::Instance()->stageno = stage;
  ASSERT_TRUE(load("T"));
  frames(1);
  gc()->StageNo = stage;
  gc()->StageName = "STAGE" + std::to_string(stage);
  serif()->loadSerif(stage);
  game::VideoAds::Instance();
  settle_ads();
}

// For tests that call SerifEvent() directly and so bypass the game controller's SerifShow. Call it
// before the conversation starts, or its first row is missed.
void StoryFixture::listen() {
  // What the game controller's SerifShow registers, seen from the test.
  serif()->SerifShowNowHandler.add({this, "now"}, [this](int r) { now_rows.push_back(r); });
  serif()->SerifShowCompleteHandler.add({this, "finish"}, [this](int r) { finish_rows.push_back(r); });
}

// The accessors search anew on each call and keep no pointer, so they stay right after a test
// loads another scene. They expect the object to be there.
game::SerifController* StoryFixture::serif() const {
  return find("/Controller/SerifController")->get_component<game::SerifController>();
}
game::HintController* StoryFixture::hints() const {
  return find("/Controller/HintController")->get_component<game::HintController>();
}
game::GameController* StoryFixture::gc() const {
  return find("/Controller/GameController")->get_component<game::GameController>();
}
game::QueryManagerScript* StoryFixture::qm() const {
  return find("/Controller/QueryManager")->get_component<game::QueryManagerScript>();
}
StageJournal* StoryFixture::stage() const { return find("/GAME")->get_component<StageJournal>(); }

// A hidden parent makes this false, and so does a path that does not exist. A check that something
// is not shown therefore passes for a mistyped path too.
bool StoryFixture::shown(const std::string& path) const {
  engine::Object* o = find(path);
  return o && o->active_in_hierarchy();
}

std::string StoryFixture::text_of(const std::string& path) const {
  engine::Object* o = find(path);
  auto* t = o ? o->get_component<engine::Text>() : nullptr;
  // A missing object or text gives a message with its path, which then appears in the failed
  // comparison instead of a crash.
  return t ? t->text : "<no text at " + path + ">";
}

bool StoryFixture::tap_area() { return tap(std::string(kPanel) + "/Tap_area"); }

std::vector<std::string> StoryFixture::queued_se() const {
  // Copies the queue and leaves it as it is, so looking at it does not consume the sounds.
  auto& q = game::SoundManager::Instance()->seRequestQueue;
  return {q.begin(), q.end()};
}

void StoryFixture::settle_ads() {
  // A frame that handles posted results may set off new ad work, so both sides are checked again
  // after each one, for at most 20 rounds.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(engine::AdNetwork::instance().wait_idle());
    if (engine::MainThreadQueue::instance().pending() == 0) return;
    frames(1);
  }
}

void StoryFixture::watch_ad(bool to_the_end) {
  settle_ads();
  ASSERT_TRUE(find("/AdOverlay")) << "no ad on screen";
  // Just past the one-second length set in SetUp(). Without it the ad is closed before its end.
  if (to_the_end) advance(1.1f);
  ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
  frames(1);
  settle_ads();
  frames(2);  // the hint window's own posted step
}

}  // namespace story_testing
