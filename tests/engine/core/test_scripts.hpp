/*
 * Two component types append entries of the form tag.event to one shared journal, so a test can
 * check the order of calls across objects. Their bind functions publish fields, references and
 * methods under the names that scene files and lookups use. The types must be registered before a
 * scene file names them, and the journal grows until a test clears it.
 */
#pragma once
// Small scripts used by the core tests: they record what the engine did to them.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace core_tests {

// An inline function has one static across all source files, so every caller gets the same vector.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public engine::Component {
 public:
  MZ_SCRIPT(Recorder, engine::Component);
  std::string tag = "r";
  int number = 0;
  engine::Object* other = nullptr;
  Recorder* peer = nullptr;
  std::vector<engine::Object*> list;
  void awake() override { journal().push_back(tag + ".awake"); }
  void on_enable() override { journal().push_back(tag + ".enable"); }
  void start() override { journal().push_back(tag + ".start"); }
  // Counted, not journaled, so the number of frames run does not change the journal.
  void update() override { ++updates; }
  void on_disable() override { journal().push_back(tag + ".disable"); }
  void on_destroy() override { journal().push_back(tag + ".destroy"); }
  void Ping() { journal().push_back(tag + ".Ping"); }
  // The cast drops the fraction: Add(2, 3.9f) gives 5.
  int Add(int a, float b) { return a + int(b); }
  std::string Echo(std::string s, bool loud) { return loud ? s + "!" : s; }
  void Boom() { throw std::runtime_error("boom in " + tag); }
  engine::Object* Self() { return object(); }
  std::vector<engine::Object*> Items() const { return list; }
  int updates = 0;
  // Bound names need not match the C++ ones: "DeleteObjects" reads Items. The member number is
  // bound twice, as field "number" and as property "Number".
  static void bind(engine::Binder<Recorder>& b) {
    b.field<&Recorder::tag>("tag")
        .field<&Recorder::number>("number")
        .ref<&Recorder::other>("other")
        .ref<&Recorder::peer>("peer")
        .ref<&Recorder::list>("list")
        .method<&Recorder::Ping>("Ping")
        .method<&Recorder::Add>("Add")
        .method<&Recorder::Echo>("Echo")
        .method<&Recorder::Boom>("Boom")
        .method<&Recorder::Self>("Self")
        .property<&Recorder::Items>("DeleteObjects")
        .property<&Recorder::number>("Number");
  }
};

// A second receiver type, for delivery order across scripts of one object.
class Listener : public engine::Component {
 public:
  MZ_SCRIPT(Listener, engine::Component);
  std::string tag = "l";
  void Ping() { journal().push_back(tag + ".Ping"); }
  // Journals where Recorder's method of the same name throws.
  void Boom() { journal().push_back(tag + ".Boom"); }
  static void bind(engine::Binder<Listener>& b) {
    b.field<&Listener::tag>("tag").method<&Listener::Ping>("Ping").method<&Listener::Boom>("Boom");
  }
};

void register_test_types();

}  // namespace core_tests
