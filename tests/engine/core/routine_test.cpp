// Waiting routines and delayed calls on game time against real time, nesting, stopping by name,
// and routines ending with their object.
#include "support/engine_fixture.hpp"
#include "test_scripts.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/timers.hpp"

using namespace engine;
using testing_support::EngineFixture;

namespace {

// Each routine writes to log before or after its waits, so the order of the entries shows when the
// engine resumed it.
class Waiter : public Component {
 public:
  MZ_SCRIPT(Waiter, engine::Component);
  std::vector<std::string> log;
  Routine Game(float s) {
    co_await wait_seconds(s);
    log.push_back("game");
  }
  Routine Real(float s) {
    co_await wait_realtime(s);
    log.push_back("real");
  }
  Routine Child() {
    log.push_back("child.begin");
    co_await next_frame();
    log.push_back("child.end");
  }
  Routine Parent() {
    log.push_back("parent.begin");
    co_await Child();
    log.push_back("parent.end");
  }
  Routine Until(bool* flag) {
    // The lambda holds only the pointer, so the caller's flag must outlive the routine.
    co_await wait_until([flag] { return *flag; });
    log.push_back("until");
  }
  Routine Throws() {
    co_await next_frame();
    throw std::runtime_error("broken routine");
  }
  // Parent is the one method bound, because a test starts it by name; the others are called
  // directly.
  static void bind(Binder<Waiter>& b) { b.method<&Waiter::Parent>("Parent"); }
};

class Routines_ : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Registry::instance().add<Waiter>();
    obj = SceneManager::instance().create_root("W");
    w = obj->add_component<Waiter>();
  }
  Object* obj = nullptr;
  Waiter* w = nullptr;
};

TEST_F(Routines_, GameTimeStopsWithTheTimeScaleRealTimeDoesNot) {
  w->start_routine(w->Game(0.5f), "g");
  w->start_routine(w->Real(0.5f), "r");
  Time::set_time_scale(0);
  // At scale 0 this second passes in real time only, so Game still has its full 0.5 s to wait.
  advance(1.0f);
  EXPECT_EQ(w->log, std::vector<std::string>{"real"});
  Time::set_time_scale(2);
  advance(0.2f);  // 0.4 s of game time: not yet
  EXPECT_EQ(w->log.size(), 1u);
  // 0.06 s at scale 2 adds 0.12 s, making 0.52 s of game time, just past the 0.5 s wait.
  advance(0.06f);
  EXPECT_EQ(w->log.back(), "game");
  Time::set_time_scale(1);
}

TEST_F(Routines_, DelayedCallsOnBothClocks) {
  int game = 0, real = 0;
  // The bool picks the clock: false counts game time, true real time. The delays are equal, so
  // only the clock can make the results differ.
  Timers::instance().after(obj, 0.5f, false, [&] { ++game; });
  Timers::instance().after(obj, 0.5f, true, [&] { ++real; });
  Time::set_time_scale(0);
  advance(0.6f);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  Time::set_time_scale(1);
  advance(0.6f);
  EXPECT_EQ(game, 1);
}

TEST_F(Routines_, NestedRoutineRunsToItsEndFirst) {
  ASSERT_TRUE(start_routine_by_name(w, "Parent"));
  EXPECT_EQ(w->log, (std::vector<std::string>{"parent.begin", "child.begin"}));  // runs at once to the first wait
  // One frame is enough for both: Child resumes, ends, and Parent goes on in the same frame.
  frames(1);
  EXPECT_EQ(w->log, (std::vector<std::string>{"parent.begin", "child.begin", "child.end", "parent.end"}));
}

TEST_F(Routines_, StopByNameAndEndWithObject) {
  bool flag = false;
  w->start_routine(w->Until(&flag), "u");
  w->start_routine(w->Game(0.1f), "g");
  EXPECT_TRUE(w->routine_running("u"));
  w->stop_routine("u");
  // The condition turns true only after the stop, so a routine still waiting would now log
  // "until".
  flag = true;
  frames(10);
  EXPECT_EQ(w->log, std::vector<std::string>{"game"});
  // Deactivating the object ends its routines; so does destroying it.
  flag = false;
  w->start_routine(w->Until(&flag), "u");
  obj->set_active(false);
  // Set while the object is inactive: had the routine merely been paused, it would log "until"
  // after reactivation.
  flag = true;
  obj->set_active(true);
  frames(2);
  EXPECT_EQ(w->log, std::vector<std::string>{"game"});
  w->start_routine(w->Game(0.05f), "g");
  obj->destroy();
  frames(10);
  EXPECT_EQ(w->log, std::vector<std::string>{"game"});
}

TEST_F(Routines_, AnExceptionEndsOnlyThatRoutine) {
  w->start_routine(w->Throws(), "t");
  w->start_routine(w->Game(0.1f), "g");
  frames(10);
  EXPECT_TRUE(logged("routine t stopped by an exception: broken routine"));
  EXPECT_EQ(w->log, std::vector<std::string>{"game"});
}

}  // namespace
