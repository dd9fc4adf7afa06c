/*
 * Brings the real "Game" scene to a playable state for a chosen stage and reads its state back
 * through the object tree and the controllers. SetUp seeds the save tables, start_stage loads the
 * scene and runs it through its timed set-up, and the accessors work only after that. The probe
 * types are registered once and give tests scripts whose hooks they can observe.
 */
#include "support/stage_scene.hpp"

#include "support/seed.hpp"

#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/sql.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace stage_testing {

namespace {
// A template because each probe class has its own Binder type, while the hooks themselves are all
// inherited from HookProbe.
template <typename T>
void bind_hooks(engine::Binder<T>& b) {
  b.template method<&HookProbe::PrepareTask>("PrepareTask")
      .template method<&HookProbe::CheckExec>("CheckExec")
      .template method<&HookProbe::ShouldTask>("ShouldTask")
      .template method<&HookProbe::OptionalTask>("OptionalTask")
      .template method<&HookProbe::Gimmick>("Gimmick")
      .template method<&HookProbe::getConditions>("getConditions")
      .template method<&HookProbe::execAnimation>("execAnimation")
      .template method<&HookProbe::OnShow>("OnShow")
      .template method<&HookProbe::OnHidden>("OnHidden");
}
}  // namespace

void HookProbe::bind(engine::Binder<HookProbe>& b) { bind_hooks(b); }
void DeleteObjectsProbe::bind(engine::Binder<DeleteObjectsProbe>& b) {
  bind_hooks(b);
  // The same list getter is bound under a different property name in each of the two derived
  // probes; plain HookProbe exposes no list at all.
  b.property<&HookProbe::List>("DeleteObjects");
}
void DelobjctesProbe::bind(engine::Binder<DelobjctesProbe>& b) {
  bind_hooks(b);
  b.property<&HookProbe::List>("Delobjctes");
}

void register_test_types() {
  // The registry is shared by the whole process and SetUp runs for every test, so only the first
  // call registers.
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::Registry::instance();
  r.add<FakeSerifController>();
  r.add<HookProbe>();
  r.add<DeleteObjectsProbe>();
  r.add<DelobjctesProbe>();
}

void StageScene::SetUp() {
  // The base comes first: it resets the engine and creates the data_dir that seed() writes into.
  EngineFixture::SetUp();
  // The previous test's sound manager is gone with its engine: do not let a stale pointer stand.
  engine::Singleton<game::SoundManager>::reset();
  register_test_types();
  seed();
}

// Reads whichever content folder is current, so a call made after switching to temporary content
// would look for the sheets there.
void StageScene::seed() { testing_support::seed_save(data_dir, engine::content_folder() / "bundles" / "myresources"); }

void StageScene::start_stage(int stage, bool past_chapter) {
  // Set before the load, so that the scene already finds the chosen stage when it starts.
  game::StageManager::Instance()->stageno = stage;
  ASSERT_TRUE(load("Game"));
  // The loader wait (0.8 s of real time, checked every 0.1 s), then the close-up's half-second
  // delayed preparation and the objects' initialisation waits.
  advance(1.6f);
  // A failed ASSERT leaves only this function; the calling test carries on unless it checks for
  // the failure itself.
  ASSERT_TRUE(area("A")->isCompleteStart);
  if (!past_chapter) return;
  // The chapter card fades away about three seconds in; the start blocker goes a second later.
  advance(3.f);
  ASSERT_EQ(find("/Canvas/ChapterWindow"), nullptr);
  ASSERT_EQ(find("/Canvas/StartBlocker"), nullptr);
}

void StageScene::go(int section, int row) {
  sc()->SwitchScreen(section, row);
  settle();
}

// This and the accessors below look their object up at each call, so no pointer outlives a scene
// change. They do not check for a missing object and need "Game" to be loaded.
game::Game* StageScene::game() const { return find("/GAME")->get_component<game::Game>(); }
game::GameController* StageScene::gc() const { return find("/Controller/GameController")->get_component<game::GameController>(); }
game::ScreenController* StageScene::sc() const {
  return find("/Controller/ScreenController")->get_component<game::ScreenController>();
}
game::UpwinController* StageScene::uw() const { return find("/Controller/UpwinController")->get_component<game::UpwinController>(); }
game::UpitemController* StageScene::ui() const {
  return find("/Controller/UpitemController")->get_component<game::UpitemController>();
}
game::ItemController* StageScene::items() const { return find("/Controller/ItemController")->get_component<game::ItemController>(); }
game::QueryManagerScript* StageScene::qm() const { return find("/Controller/QueryManager")->get_component<game::QueryManagerScript>(); }

game::ABCDEFG* StageScene::area(const std::string& letter) const {
  // Gives null when no entry of the settings has that letter.
  for (auto& s : sc()->settings)
    if (s.name == letter) return s.obj->get_component<game::ABCDEFG>();
  return nullptr;
}

std::string StageScene::current_screen() const {
  const game::ScreenRule* r = sc()->rule_at(sc()->currentSection, sc()->CurrentScreenIndex());
  // "?" stands for a section and page without a rule, so a comparison fails with a readable value
  // instead of crashing.
  return r ? r->screen : "?";
}

std::vector<std::string> StageScene::children_of(const std::string& path) const {
  // Children already marked as destroyed can still be in the list and are left out; a missing
  // parent gives an empty list.
  std::vector<std::string> out;
  if (engine::Object* o = find(path))
    for (auto& c : o->children())
      if (!c->destroyed()) out.push_back(c->name());
  return out;
}

bool StageScene::shown(const std::string& path) const {
  engine::Object* o = find(path);
  // An active object under an inactive parent does not count as shown, and neither does a missing
  // one.
  return o && o->active_in_hierarchy();
}

std::vector<std::string> StageScene::queued_se() const {
  auto& q = game::SoundManager::Instance()->seRequestQueue;
  // Returns a copy, so the sound manager's queue is left as it was.
  return {q.begin(), q.end()};
}

std::vector<std::string> StageScene::se_during(float seconds) {
  std::vector<std::string> seen;
  // Adding a half rounds to the nearest frame, so a product that lands just under a whole number
  // loses none: 0.25 s gives 15.5, cut to 15 frames.
  const int n = int(seconds * 60.f + 0.5f);
  for (int i = 0; i < n; ++i) {
    // The queue is read before each frame runs, so requests pending at the call are included. Each
    // name is kept once, in the order first seen, however often it is requested.
    for (auto& s : queued_se())
      if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    frames(1);
  }
  return seen;
}

std::string StageScene::map_label() const {
  auto* t = find("/Canvas/UI/Header/map/Text")->get_component<engine::Text>();
  return t->text;
}

}  // namespace stage_testing
