// Whole runs through game::run_app on a small scene of their own: how a run ends (its exit code
// and its message) when a walkthrough holds, stops early, or a scene asks for a scene that is
// not there.
#include "engine/platform/prefs.hpp"
#include "game/app/app.hpp"
#include "support/engine_fixture.hpp"
#include "support/seed.hpp"

#include <fstream>

namespace {

// A button that asks the fade manager for a scene; the scene named by the case.
std::string scene_asking_for(const std::string& next) {
  return R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeManager"}]},
    {"name": "Go", "rect": {"xywh": [100, 100, 200, 200]},
     "components": [{"type": "Image", "color": "#ff0000"},
                    {"type": "Button", "on_click": [{"target": "/Fader", "method": "LoadScene",
                                                     "args": [")" + next + R"(", 0.2]}]}]}
  ]})";
}

struct RunCase {
  const char* what;
  const char* walk;      // the walkthrough's steps
  int frames;            // --frames (-1: the default)
  int exit_code;
  const char* message;   // on stderr ("" = nothing in particular)
};

class AppRun : public testing_support::EngineFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(AppRun, EndsWithItsExitCodeAndSaysWhy) {
  const RunCase& c = GetParam();
  write_content("scenes/Start.json", scene_asking_for("NoSuchScene"));
  write_content("scenes/Next.json", scene_asking_for("Start"));
  // A healthy save from the shipped sheets: the run starts in the scene itself, not in the boot
  // scene (a missing or damaged save would send it through the boot's recovery first).
  testing_support::seed_save(data_dir, std::filesystem::path(MZ_CONTENT_DIR) / "bundles" / "myresources");
  engine::Prefs::instance().set_string("CREATETABLE", "YES");
  ASSERT_TRUE(engine::Prefs::instance().save());
  const auto walk = temp_content / "case.walk";
  std::ofstream(walk) << c.walk;

  game::CommandLine cl;
  cl.headless = true;
  cl.data_dir = data_dir.string();
  cl.scene = "Start";
  cl.play = walk.string();
  cl.frames = c.frames;
  ::testing::internal::CaptureStderr();
  const int rc = game::run_app(cl);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, c.exit_code) << c.what << "\n" << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AppRun,
    ::testing::Values(
        RunCase{"every step holds", "expect visible /Go\nwait 0.5\n", -1, 0, ""},
        RunCase{"the frames run out before the last step", "expect visible /Go\nwait 5\nexpect visible /Go\n", 60, 1,
                "case.walk:2: wait 5: the run ended after 60 frames before this step held"},
        RunCase{"a scene asks for a scene that does not exist", "tap /Go\nwait 3\n", -1, 2,
                "the scene NoSuchScene could not be loaded"}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
