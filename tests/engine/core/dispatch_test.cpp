// Calls by name: a missing method is skipped, a throwing receiver is caught and logged, stage
// messages go to the first receiver and on to the next when it throws, arguments convert.
#include "support/engine_fixture.hpp"
#include "test_scripts.hpp"

using namespace engine;
using core_tests::journal;
using core_tests::Listener;
using core_tests::Recorder;
using testing_support::EngineFixture;

namespace {

class Dispatch : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    core_tests::register_test_types();
    journal().clear();
    obj = SceneManager::instance().create_root("Target");
    rec = static_cast<Recorder*>(Registry::instance().add_to(obj, "Recorder"));
    lis = static_cast<Listener*>(Registry::instance().add_to(obj, "Listener"));
    journal().clear();
  }
  Object* obj = nullptr;
  Recorder* rec = nullptr;
  Listener* lis = nullptr;
};

TEST_F(Dispatch, MissingMethodIsSkippedQuietly) {
  CallResult r = call(rec, "NoSuchMethod");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(call_all(obj, "NoSuchMethod"), 0);
  EXPECT_FALSE(call_first(obj, "NoSuchMethod").found);
  EXPECT_FALSE(get_property(rec, "NoSuchProperty").has_value());
  EXPECT_FALSE(logged("NoSuchMethod"));
}

TEST_F(Dispatch, ThrowingReceiverIsCaughtAndLogged) {
  CallResult r = call(rec, "Boom");
  EXPECT_TRUE(r.found);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(logged("Recorder.Boom threw: boom in r"));
}

TEST_F(Dispatch, FirstAllAndStageMessageDelivery) {
  call_first(obj, "Ping");
  EXPECT_EQ(journal(), (std::vector<std::string>{"r.Ping"}));
  journal().clear();
  EXPECT_EQ(call_all(obj, "Ping"), 2);
  EXPECT_EQ(journal(), (std::vector<std::string>{"r.Ping", "l.Ping"}));
  journal().clear();
  // The first receiver throws: the message is tried on the next one.
  CallResult r = send_stage_message(obj, "Boom");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(journal(), (std::vector<std::string>{"l.Boom"}));
  EXPECT_TRUE(logged("trying the next receiver"));
  // No receiver at all is fine.
  EXPECT_FALSE(send_stage_message(obj, "Nobody").found);
}

TEST_F(Dispatch, ArgumentsAndResultsConvert) {
  struct Case {
    const char* method;
    Args args;
    bool ok;
    Value expect;
  };
  const Case cases[] = {
      {"Add", {2, 3.9f}, true, 5},
      {"Add", {2.0f, 3}, true, 5},  // numbers convert both ways
      {"Echo", {std::string("hi"), true}, true, std::string("hi!")},
      {"Echo", {std::string("hi"), 0}, true, std::string("hi")},
      {"Echo", {5, true}, false, std::monostate{}},       // a number is not a string
      {"Add", {1}, false, std::monostate{}},              // wrong arity: logged, not called
      {"Self", {}, true, Value(static_cast<Object*>(nullptr))},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.method);
    CallResult r = call(rec, c.method, c.args);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok && std::string(c.method) != "Self") {
      EXPECT_EQ(r.value, c.expect);
    }
  }
  EXPECT_EQ(std::get<Object*>(call(rec, "Self").value), obj);
}

TEST_F(Dispatch, PropertiesByName) {
  rec->number = 4;
  Object* child = obj->add_child("c");
  rec->list = {child};
  EXPECT_EQ(std::get<int>(*get_property_first(obj, "Number")), 4);
  EXPECT_EQ(std::get<std::vector<Object*>>(*get_property(rec, "DeleteObjects")), std::vector<Object*>{child});
}

TEST_F(Dispatch, CallsOnDestroyedScriptsAreSkipped) {
  obj->destroy();
  frames(1);
  EXPECT_FALSE(alive(rec));
  EXPECT_FALSE(call(rec, "Ping").found);
  EXPECT_TRUE(journal().size() >= 1);  // the destroy hooks ran, Ping did not
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.Ping"), 0);
}

}  // namespace
