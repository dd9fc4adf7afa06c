/*
 * Plays stage 1 by tapping objects by path and running frames until the scene has reacted.
 * Everything relies on enter() having run first, and what is on display is read back from the
 * object tree.
 */
#include "support/stage1_scene.hpp"

namespace stage_testing {

void Stage1Scene::enter(int stage) {
  start_stage(stage);
  // The opening conversation starts half a second after the chapter card has gone.
  for (int i = 0; i < 60 && !talking(); ++i) frames(1);
  // A stage without an opening conversation is accepted: the wait above gives up after 60 frames,
  // one second.
  if (talking()) {
    ASSERT_TRUE(read_to_end());
  }
  settle();
}

void Stage1Scene::tap_screen(const std::string& name) {
  ASSERT_TRUE(tap(kA + name)) << name;
  settle();
}

void Stage1Scene::tap_window(const std::string& path) {
  ASSERT_TRUE(tap(kShown + path)) << path;
  frames(1);
}

void Stage1Scene::select(const std::string& name) {
  for (int i = 0; i < 10; ++i) {
    engine::Object* icon = find("/Canvas/UI/Itembox/box" + std::to_string(i) + "/" + name);
    if (!icon) continue;
    ASSERT_TRUE(tap(icon->path()));
    ASSERT_EQ(items()->ItemFocusObj, icon);
    return;
  }
  FAIL() << name << " is not held";
}

bool Stage1Scene::talking() const { return shown(kPanel); }

bool Stage1Scene::read_to_end() {
  // The limit of 200 taps, 50 seconds of game time, keeps a conversation that never closes from
  // hanging the test.
  for (int i = 0; i < 200 && talking(); ++i) {
    if (!tap(std::string(kPanel) + "/Tap_area")) return false;
    advance(0.25f);
  }
  return !talking();
}

std::string Stage1Scene::shown_window() const {
  // The last child is the topmost window, as later siblings are drawn over earlier ones.
  auto names = children_of(std::string(kUpWindow) + "/Show");
  return names.empty() || !shown(kUpWindow) ? std::string() : names.back();
}

std::vector<std::string> Stage1Scene::held() const {
  std::vector<std::string> out;
  for (int i = 0; i < 10; ++i) {
    auto in = children_of("/Canvas/UI/Itembox/box" + std::to_string(i));
    out.push_back(in.empty() ? std::string() : in.front());
  }
  return out;
}

}  // namespace stage_testing
