#pragma once
// The eight area scripts, one on each screen "A" … "H". Each sets the move buttons for its
// screen, leads its "next" buttons to another section, switches its per-stage objects on or off
// at stage set-up and runs its per-stage events when its screen is shown.
#include "game/stage/abcdefg.hpp"

namespace game {

class A : public ABCDEFG {
 public:
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
};

class B : public ABCDEFG {
 public:
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
};

class C : public ABCDEFG {
 public:
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
};

class D : public ABCDEFG {
 public:
  bool checkBridge = false;  // area D's stage-3 event has run in this scene
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
  static void bind(engine::Binder<D>& b);
};

class E : public ABCDEFG {
 public:
  bool checkBoys = false;  // area E's stage-5 event has run in this scene
  void objInit() override;
  void OnShowScreen() override;
  static void bind(engine::Binder<E>& b);
};

class F : public ABCDEFG {
 public:
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
};

class G : public ABCDEFG {
 public:
  void objInit() override;
  void OnShowScreen() override;
};

class H : public ABCDEFG {
 public:
  void OnShowScreen() override;
};

}  // namespace game
