#include "game/app/app.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "game/app/registration.hpp"
#include "game/data/app_settings.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/app/walkthrough.hpp"
#include "game/app/walkthrough_steps.hpp"

#include <cstdio>
#include <filesystem>

namespace game {
namespace fs = std::filesystem;

void prepare_engine(const fs::path& data_dir) {
  static bool registered = false;
  if (!registered) {
    register_all_types();
    registered = true;
  }
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  engine::Prefs::instance().set_folder(data_dir);
  // The maker's settings, overridable by a settings file in the data folder.
  AppSettings::current() = AppSettings::load(AppSettings::shipped_file(), data_dir);
}

int run_app(const CommandLine& cl) {
  const fs::path data_dir = cl.data_dir.empty() ? engine::default_data_folder() : fs::path(cl.data_dir);
  prepare_engine(data_dir);
  auto& eng = engine::Engine::instance();
  eng.headless = cl.headless;

  std::string first = cl.scene.empty() ? kBootScene : cl.scene;
  if (!fs::exists(engine::content_folder() / "scenes" / (first + ".json"))) {
    std::fprintf(stderr, "minamozaka: no scene named %s in %s\n", first.c_str(), engine::content_folder().c_str());
    return 2;
  }
  // Starting in a later scene on a fresh data folder: the boot scene seeds the tables first.
  if (first != kBootScene && engine::Prefs::instance().get_string("CREATETABLE", "NO") != "YES") {
    if (!engine::SceneManager::instance().load_scene_now(kBootScene)) return 2;
    for (int i = 0; i < 600 && engine::SceneManager::instance().active_scene() == kBootScene; ++i) eng.frame(0);
    if (engine::Prefs::instance().get_string("CREATETABLE", "NO") != "YES") {
      std::fprintf(stderr, "minamozaka: the first start could not seed the database (see the messages above)\n");
      return 2;
    }
  }
  // The chosen stage travels into the scene as the stage select would carry it.
  if (cl.stage > 0) StageManager::Instance()->stageno = cl.stage;
  if (!engine::SceneManager::instance().load_scene_now(first)) {
    std::fprintf(stderr, "minamozaka: the scene %s is broken (see the messages above)\n", first.c_str());
    return 2;
  }

  Walkthrough walk;
  if (!cl.play.empty()) {
    register_walkthrough_steps();
    std::string error;
    if (!walk.load(cl.play, error)) {
      std::fprintf(stderr, "minamozaka: %s\n", error.c_str());
      return 2;
    }
    // Walkthroughs read log lines: the log is captured (it prints only in development builds).
    engine::log::set_capture(true);
  }
  engine::set_screenshots_enabled(!cl.no_screenshots);
  engine::RunOptions ro;
  if (!cl.play.empty()) ro.before_frame = [&walk] { return walk.before_frame(); };
  ro.headless = cl.headless;
  // Headless runs stop by themselves: after --frames, or ten seconds of game time.
  ro.frames = cl.frames >= 0 ? cl.frames : (!cl.play.empty() ? 60 * 60 * 30 : cl.headless ? 600 : -1);
  ro.screenshot = cl.screenshot;
  ro.width = cl.window_w;
  ro.height = cl.window_h;
  ro.fullscreen = cl.fullscreen;
  if (!engine::run_loop(ro)) {
    std::fprintf(stderr, "minamozaka: %s\n", cl.headless ? "the screenshot could not be written" : "no window could be opened");
    return 2;
  }
  if (walk.failed()) {
    std::fprintf(stderr, "%s\n", walk.failure().c_str());
    return 1;
  }
  return 0;
}

}  // namespace game
