#include "game/app/app.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "engine/web/link_gate.hpp"
#include "game/app/registration.hpp"
#include "game/app/shortcuts.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/save_health.hpp"
#include "game/data/sql.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/app/walkthrough.hpp"
#include "game/app/walkthrough_steps.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace game {
namespace fs = std::filesystem;

void prepare_engine(const fs::path& data_dir) {
  static bool registered = false;
  if (!registered) {
    register_all_types();
    // A registered chain that differs from the C++ classes is a broken build: stop, naming it.
    engine::Registry::instance().verify_or_exit();
    install_shortcuts();
    registered = true;
  }
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  // Info and above go to minamozaka.log in the data folder in every build (the console shows
  // errors only in release), so a player's bug report can carry the warnings.
  engine::log::open_file(data_dir, AppSettings::kLogFileName);
  engine::Prefs::instance().set_folder(data_dir);
  // The maker's settings, overridable by a settings file in the data folder.
  AppSettings::current() = AppSettings::load(AppSettings::shipped_file(), data_dir);
  // Every outward link (the web view's too) passes the gate with the settings' allow-list.
  engine::links::set_allow_list({AppSettings::current().LINK_HOSTS, AppSettings::current().MAIL_ADDRESS});
}

int run_app(const CommandLine& cl) {
  // Without a display SDL would fall back to an invisible window: say so before anything starts.
  if (!cl.headless) {
    std::string why;
    if (!engine::video_device_available(why)) {
      std::fprintf(stderr,
                   "minamozaka: no usable video device: %s.\n"
                   "Start it where a display is available, or run without a window: "
                   "build/minamozaka --headless (see --help)\n",
                   why.c_str());
      return 2;
    }
  }
  const fs::path data_dir = cl.data_dir.empty() ? AppSettings::default_data_folder() : fs::path(cl.data_dir);
  prepare_engine(data_dir);
  auto& eng = engine::Engine::instance();
  eng.headless = cl.headless;

  std::string first = cl.scene.empty() ? kBootScene : cl.scene;
  if (!fs::exists(engine::content_folder() / "scenes" / (first + ".json"))) {
    std::fprintf(stderr, "minamozaka: --scene: no scene named %s in %s\n", first.c_str(),
                 (engine::content_folder() / "scenes").c_str());
    return 2;
  }
  // Starting in a later scene on a fresh data folder, or with a damaged save: the boot scene
  // seeds (or recovers) the tables first.
  if (first != kBootScene && (engine::Prefs::instance().get_string("CREATETABLE", "NO") != "YES" ||
                              !check_save_database(data_dir / std::string(SqlDatabase::kFileName)).healthy)) {
    if (!engine::SceneManager::instance().load_scene_now(kBootScene)) return 2;
    // Ten seconds of game time; a headless run's frames wait for downloads (see wait_for_background_work).
    for (int i = 0; i < 600 && engine::SceneManager::instance().active_scene() == kBootScene; ++i) {
      if (cl.headless) engine::wait_for_background_work();
      eng.frame(0);
    }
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

  // A scene that a script asks for and that cannot be loaded: the game stays in the old scene
  // and goes on (the fade uncovers it); a headless run is a check of the content, so it stops.
  std::string broken_scene;
  engine::SceneManager::instance().scene_load_failed.add({nullptr, "run_app"}, [&](const std::string& name) {
    if (broken_scene.empty()) broken_scene = name;
    if (cl.headless) eng.request_quit();
  });

  Walkthrough walk;
  if (!cl.play.empty()) {
    register_walkthrough_steps();
    std::string error;
    if (!walk.load(cl.play, error)) {
      std::fprintf(stderr, "minamozaka: %s\n", error.c_str());
      return 2;
    }
    walk.shots_folder = cl.shots;
    // Walkthroughs read log lines: the log is captured (it prints only in development builds).
    engine::log::set_capture(true);
  }
  engine::set_screenshots_enabled(!cl.no_screenshots);
  engine::RunOptions ro;
  uint64_t frames_run = 0;
  if (!cl.play.empty()) ro.before_frame = [&walk, &frames_run] {
    ++frames_run;
    return walk.before_frame();
  };
  ro.headless = cl.headless;
  // Headless runs stop by themselves: after --frames, or ten seconds of game time.
  ro.frames = cl.frames >= 0 ? cl.frames : (!cl.play.empty() ? 60 * 60 * 30 : cl.headless ? 600 : -1);
  ro.screenshot = cl.screenshot;
  ro.width = cl.window_w;
  ro.height = cl.window_h;
  ro.fullscreen = cl.fullscreen;
  const bool ran = engine::run_loop(ro);
  engine::SceneManager::instance().scene_load_failed.remove({nullptr, "run_app"});
  if (!ran) {
    std::fprintf(stderr, "minamozaka: %s\n", cl.headless ? "the screenshot could not be written" : "no window could be opened");
    return 2;
  }
  if (!broken_scene.empty() && cl.headless) {
    std::fprintf(stderr, "minamozaka: the scene %s could not be loaded (see the messages above)\n", broken_scene.c_str());
    return 2;
  }
  if (walk.failed()) {
    std::fprintf(stderr, "%s\n", walk.failure().c_str());
    return 1;
  }
  if (!cl.play.empty() && !walk.finished()) {
    std::fprintf(stderr, "%s: the run ended after %llu frames before this step held\n", walk.current_step().c_str(),
                 static_cast<unsigned long long>(frames_run));
    return 1;
  }
  return 0;
}

}  // namespace game
