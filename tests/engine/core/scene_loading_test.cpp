// Scene files: good files build the tree with references resolved; broken files are refused
// with a message naming the file and the place, and the running scene stays.
#include "support/engine_fixture.hpp"
#include "test_scripts.hpp"

#include "engine/core/log.hpp"

using namespace engine;
using testing_support::EngineFixture;

namespace {

class SceneLoading : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    core_tests::register_test_types();
    // The journal is shared by the whole process, so entries of an earlier test would otherwise be
    // counted in this one.
    core_tests::journal().clear();
    use_temp_content();
  }
};

TEST_F(SceneLoading, BuildsTreeAndResolvesReferencesAndIncludes) {
  // Lid's "../.." climbs from Lid to the box and on to the box's parent. It points outside the
  // prefab, so its target depends on where the prefab is included.
  write_content("prefabs/Box.json", R"({"name": "Box", "rect": {"xywh": [0, 0, 50, 50]},
     "children": [{"name": "Lid", "components": [{"type": "Recorder", "tag": "lid", "other": "../.."}]}]})");
  // A comes first but refers to B and to the Lid inside the included prefab, both built later, so
  // references can be resolved only once the tree stands. The include's own name, Crate, replaces
  // the prefab's name, Box, in paths.
  write_content("scenes/Good.json", R"({"objects": [
    {"name": "Root", "children": [
      {"name": "A", "components": [{"type": "Recorder", "tag": "a", "number": 7,
          "other": "/Root/B", "peer": "../B", "list": ["/Root/B", "/Root/Crate/Lid"]}]},
      {"name": "B", "active": false, "components": [{"type": "Recorder", "tag": "b"}]},
      {"include": "Box", "name": "Crate"}
    ]}]})");
  ASSERT_TRUE(load("Good"));
  auto* a = find("/Root/A")->get_component<core_tests::Recorder>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->number, 7);
  EXPECT_EQ(a->other, find("/Root/B"));
  // The path names an object, but peer is a Recorder pointer, so it resolves to that object's
  // Recorder component.
  EXPECT_EQ(a->peer, find("/Root/B")->get_component<core_tests::Recorder>());
  ASSERT_EQ(a->list.size(), 2u);
  EXPECT_EQ(a->list[1], find("/Root/Crate/Lid"));
  EXPECT_EQ(find("/Root/Crate/Lid")->get_component<core_tests::Recorder>()->other, find("/Root"));
  // The inactive object's script has not woken yet; it wakes when activated.
  auto& j = core_tests::journal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "b.awake"), 0);
  find("/Root/B")->set_active(true);
  EXPECT_EQ(std::count(j.begin(), j.end(), "b.awake"), 1);
}

struct BadScene {
  const char* what;
  const char* file;
  const char* expect;  // a piece of the message: the place and the fault
};

TEST_F(SceneLoading, BrokenFilesAreRefusedWithFileAndPlace) {
  // A good scene is loaded first, so that each refused load has something to leave untouched.
  write_content("scenes/Running.json", R"({"objects": [{"name": "Keep"}]})");
  ASSERT_TRUE(load("Running"));
  // The prefab includes itself, so only a limit on nesting depth ends the load.
  write_content("prefabs/Loop.json", R"({"include": "Loop"})");
  const BadScene cases[] = {
      {"bad JSON", "{\"objects\": [\n  {\"name\": \"X\",,}\n]}", "line 2"},
      {"unknown type", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchScript"}]}]})",
       "/objects/0/components/0/type: unknown type \"NoSuchScript\""},
      {"unknown field", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "colour": 1}]}]})",
       "/objects/0/components/0/colour: type \"Recorder\" has no field \"colour\""},
      {"wrong field type", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "number": "seven"}]}]})",
       "/objects/0/components/0/number: expected an integer"},
      {"missing reference", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "other": "/Nowhere"}]}]})",
       "/objects/0/components/0/other: no object at \"/Nowhere\""},
      {"reference to an object without the component",
       R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "peer": "/Y"}]}, {"name": "Y"}]})",
       "lacks the component"},
      {"unknown object key", R"({"objects": [{"name": "X", "childs": []}]})", "/objects/0/childs: unknown key"},
      {"missing include", R"({"objects": [{"include": "NoPrefab"}]})", "prefabs/NoPrefab.json"},
      {"include loop", R"({"objects": [{"include": "Loop"}]})", "nest too deep"},
      {"bad rect", R"({"objects": [{"name": "X", "rect": {"xywh": [1, 2]}}]})", "/objects/0/rect: xywh"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a message left by an earlier case could satisfy the checks of this one.
    log::clear_captured();
    write_content("scenes/Bad.json", c.file);
    EXPECT_FALSE(load("Bad"));
    EXPECT_TRUE(logged(c.expect)) << logs();
    // A fault met through an include may be reported against the prefab, so either file will do.
    EXPECT_TRUE(logged("scenes/Bad.json") || logged("prefabs/")) << logs();
    // The scene that was running is still there.
    EXPECT_NE(find("/Keep"), nullptr);
    EXPECT_EQ(SceneManager::instance().active_scene(), "Running");
  }
}

TEST_F(SceneLoading, SurvivingObjectsOutliveSceneLoadsAndNotifyLoaded) {
  write_content("scenes/One.json", R"({"objects": [{"name": "Stay", "components": [{"type": "Recorder", "tag": "stay"}]},
                                                    {"name": "Go", "components": [{"type": "Recorder", "tag": "go"}]}]})");
  write_content("scenes/Two.json", R"({"objects": [{"name": "New"}]})");
  ASSERT_TRUE(load("One"));
  // Marks Stay before the next load is asked for; Go is left unmarked as the counterpart that must
  // be destroyed.
  find("/Stay")->dont_destroy_on_load();
  std::vector<std::string> loaded;
  // Added after One was loaded, so only Two can appear in the list. The pair of this and "t" is
  // the key by which the handler is removed below.
  SceneManager::instance().scene_loaded.add({this, "t"}, [&](const std::string& n) { loaded.push_back(n); });
  SceneManager::instance().load_scene("Two");
  EXPECT_NE(find("/Go"), nullptr);  // loading waits for the end of the frame
  frames(1);
  EXPECT_EQ(find("/Go"), nullptr);
  EXPECT_NE(find("/Stay"), nullptr);
  EXPECT_NE(find("/New"), nullptr);
  EXPECT_EQ(loaded, std::vector<std::string>{"Two"});
  auto& j = core_tests::journal();
  EXPECT_NE(std::find(j.begin(), j.end(), "go.destroy"), j.end());
  EXPECT_EQ(std::find(j.begin(), j.end(), "stay.destroy"), j.end());
  // The handler refers to the local vector, while the scene manager lives on after the test, so it
  // must be removed before the vector goes.
  SceneManager::instance().scene_loaded.remove({this, "t"});
}

}  // namespace
