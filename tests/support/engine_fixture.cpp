/*
 * Puts the process-wide engine, pointer input, log and preferences into a known state around each
 * test, and forwards the test's actions to them. SetUp must run first, since it creates the data
 * folder and prepares the engine with it. Content written by a test goes to a temporary folder
 * that replaces the real one until TearDown, so it has to be written before the scene is loaded.
 */
#include "support/engine_fixture.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/input.hpp"
#include "game/app/app.hpp"

#include <fstream>
#include <random>

namespace testing_support {
namespace fs = std::filesystem;

fs::path make_temp_dir(const std::string& tag) {
  // Seeded once per process, so successive calls draw different numbers and test processes running
  // side by side are very unlikely to share a folder.
  static std::mt19937_64 rng(std::random_device{}());
  fs::path p = fs::temp_directory_path() / ("mz-" + tag + "-" + std::to_string(rng()));
  fs::create_directories(p);
  return p;
}

TempDir::TempDir(const std::string& tag) : path_(make_temp_dir(tag)) {}

TempDir& TempDir::operator=(TempDir&& o) noexcept {
  // Self-assignment has to be skipped, or reset() would delete the very folder being kept.
  if (this != &o) {
    reset();
    path_ = std::move(o.path_);
    // The source must end up empty, or its destructor would delete the folder that now belongs
    // here.
    o.path_.clear();
  }
  return *this;
}

void TempDir::reset() {
  if (path_.empty()) return;
  // With an error code, a failed removal is ignored instead of throwing, which matters because
  // this runs in the destructor and in a noexcept assignment.
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}

void EngineFixture::SetUp() {
  engine::Engine::instance().reset();
  engine::PointerInput::instance().reset();
  engine::log::set_enabled(true);
  engine::log::set_capture(true);
  engine::log::clear_captured();
  engine::Prefs::instance().reset();
  // Assigning removes the folder of an earlier SetUp in the same test; data_dir is only a copy of
  // the path and owns nothing.
  data_owner_ = TempDir("data");
  data_dir = data_owner_.path();
  // A second SetUp keeps the content folder the test started with.
  if (temp_content.empty()) saved_content = engine::content_folder();
  game::prepare_engine(data_dir);
}

void EngineFixture::TearDown() {
  // The engine goes first, while the folders it was using still exist; they are deleted last.
  engine::Engine::instance().reset();
  engine::Prefs::instance().reset();
  engine::set_content_folder(saved_content);
  data_owner_.reset();
  content_owner_.reset();
  // An empty path is what tells SetUp and write_content that no temporary content is in use.
  temp_content.clear();
}

void EngineFixture::use_temp_content() {
  content_owner_ = TempDir("content");
  temp_content = content_owner_.path();
  engine::set_content_folder(temp_content);
}

void EngineFixture::write_content(const std::string& rel, const std::string& text) {
  if (temp_content.empty()) use_temp_content();
  fs::path p = temp_content / rel;
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be loaded at once.
  std::ofstream(p, std::ios::binary) << text;
}

bool EngineFixture::load(const std::string& scene) { return engine::SceneManager::instance().load_scene_now(scene); }

engine::Object* EngineFixture::find(const std::string& path) const {
  return engine::SceneManager::instance().find_any(path);
}

bool EngineFixture::tap(const std::string& path) {
  engine::Object* o = find(path);
  if (!o) {
    ADD_FAILURE() << "no object at " << path;
    return false;
  }
  return engine::PointerInput::instance().tap_object(o);
}

void EngineFixture::tap_point(float x, float y) { engine::PointerInput::instance().tap({x, y}); }
void EngineFixture::frames(int n) { engine::Engine::instance().run_frames(n); }
void EngineFixture::advance(float seconds) { engine::Engine::instance().advance(seconds); }
bool EngineFixture::logged(const std::string& needle) const { return engine::log::captured_contains(needle); }
std::string EngineFixture::logs() const {
  std::string all;
  for (auto& l : engine::log::captured()) all += l + "\n";
  return all;
}

}  // namespace testing_support
