// The order of script hooks, activation, end-of-frame destruction, callback lists and the
// single-instance pattern.
#include "support/engine_fixture.hpp"
#include "test_scripts.hpp"

#include "engine/core/event.hpp"
#include "engine/core/injector.hpp"
#include "engine/core/singleton.hpp"

using namespace engine;
using core_tests::journal;
using core_tests::Recorder;
using testing_support::EngineFixture;

namespace {

class Lifecycle : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    core_tests::register_test_types();
    journal().clear();
  }
};

TEST_F(Lifecycle, HooksRunInOrder) {
  Object* o = SceneManager::instance().create_root("O");
  auto* r = o->add_component<Recorder>();
  EXPECT_EQ(journal(), (std::vector<std::string>{"r.awake", "r.enable"}));
  EXPECT_EQ(r->updates, 0);
  frames(1);
  EXPECT_EQ(journal().back(), "r.start");
  EXPECT_EQ(r->updates, 1);
  o->set_active(false);
  EXPECT_EQ(journal().back(), "r.disable");
  frames(2);
  EXPECT_EQ(r->updates, 1);  // no updates while inactive
  o->set_active(true);
  EXPECT_EQ(journal().back(), "r.enable");
  o->destroy();
  EXPECT_TRUE(alive(o->get_component<Recorder>()));  // still there until the frame ends
  frames(1);
  EXPECT_EQ(journal().back(), "r.destroy");
  EXPECT_FALSE(alive(r));
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.start"), 1);
}

TEST_F(Lifecycle, ReparentKeepsOrResetsPlacementAndSiblingOrder) {
  Object* a = SceneManager::instance().create_root("A");
  a->rect() = {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 300}, {1, 1}, 0};
  Object* b = SceneManager::instance().create_root("B");
  b->rect() = {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}, {1, 1}, 0};
  Vec2 before = b->world_position();
  b->set_parent(a, true);
  EXPECT_NEAR(b->world_position().x, before.x, 1e-3);
  EXPECT_NEAR(b->world_position().y, before.y, 1e-3);
  Object* c = SceneManager::instance().create_root("C");
  c->rect() = b->rect();
  c->rect().pos = {10, 20};
  c->set_parent(a, false);
  EXPECT_NEAR(c->world_position().x, 110, 1e-3);  // local placement kept: moves with the parent
  EXPECT_EQ(a->find_path("C"), c);
  EXPECT_EQ(c->sibling_index(), 1);
  c->set_as_first_sibling();
  EXPECT_EQ(a->child(0), c);
  EXPECT_EQ(c->path(), "/A/C");
}

TEST_F(Lifecycle, CallbackListOnceAndRemovalDuringInvoke) {
  Event<int> ev;
  int a = 0, b = 0;
  HandlerKey ka{&a, "a"}, kb{&b, "b"};
  ev.once(ka, [&](int v) { a += v; });
  ev.once(ka, [&](int v) { a += v; });  // registered once, not twice
  ev.add(kb, [&](int v) {
    b += v;
    ev.remove(kb);  // a handler that removes itself when called
  });
  ev.invoke(2);
  ev.invoke(3);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 2);
  // A handler removing a later one in the same pass stops it from running.
  Event<> e2;
  int later = 0;
  e2.add({&later, "x"}, [&] { e2.remove({&later, "y"}); });
  e2.add({&later, "y"}, [&] { ++later; });
  e2.invoke();
  EXPECT_EQ(later, 0);
}

TEST_F(Lifecycle, SingletonFindsCreatesAndRemovesDuplicates) {
  Singleton<Recorder>::reset();
  // None in the scene: created on a surviving object named after the type.
  Recorder* made = Singleton<Recorder>::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->object()->name(), "__Recorder");
  EXPECT_TRUE(made->object()->persistent());
  EXPECT_EQ(Singleton<Recorder>::Instance(), made);
  // A second one placed in a scene removes itself when it claims.
  Object* dup = SceneManager::instance().create_root("Dup");
  auto* second = dup->add_component<Recorder>();
  EXPECT_FALSE(Singleton<Recorder>::claim(second));
  frames(1);
  EXPECT_FALSE(alive(dup));
  Singleton<Recorder>::reset();
}

TEST_F(Lifecycle, InjectorFillsMarkedFieldsAfterInstallersAndAtRuntime) {
  struct Needs : Component {
    MZ_SCRIPT(Needs, engine::Component);
    Recorder* dep = nullptr;
    static void bind(Binder<Needs>& b) { b.inject<&Needs::dep>("recorder"); }
    void awake() override { journal().push_back(dep ? "needs.awake.with" : "needs.awake.without"); }
  };
  struct TestInstaller : engine::Installer {
    MZ_SCRIPT(TestInstaller, engine::Component, "Installer");
    Recorder* r = nullptr;
    static void bind(Binder<TestInstaller>& b) { b.ref<&TestInstaller::r>("r"); }
    void install_bindings() override { Injector::instance().bind("recorder", r); }
  };
  Registry::instance().add<Needs>();
  Registry::instance().add<TestInstaller>();
  use_temp_content();
  // The script that needs the instance comes before the installer in the file.
  write_content("scenes/Inj.json", R"({"objects": [
     {"name": "User", "components": [{"type": "Needs"}]},
     {"name": "Ctx", "components": [{"type": "Recorder"}, {"type": "Installer", "r": "/Ctx"}]}]})");
  ASSERT_TRUE(load("Inj"));
  EXPECT_NE(std::find(journal().begin(), journal().end(), "needs.awake.with"), journal().end());
  auto* late = SceneManager::instance().create_root("Late")->add_component<Needs>();
  EXPECT_EQ(late->dep, find("/Ctx")->get_component<Recorder>());
}

}  // namespace
