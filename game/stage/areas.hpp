#pragma once
// The eight area scripts, one on each screen "A" … "H". Each sets the move buttons for its
// screen, leads its "next" buttons to another section and runs its per-stage events when its
// screen is shown. The objects each switches on or off at stage set-up are rows of data
// (area_rows.cpp), applied by ABCDEFG::objInit.
#include "game/stage/abcdefg.hpp"

namespace game {

class A : public ABCDEFG {
 public:
  MZ_SCRIPT(A, ABCDEFG);
  int NextSection(const std::string& Key) override;
  void OnShowScreen() override;
};

class B : public ABCDEFG {
 public:
  MZ_SCRIPT(B, ABCDEFG);
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
};

class C : public ABCDEFG {
 public:
  MZ_SCRIPT(C, ABCDEFG);
  int NextSection(const std::string& Key) override;
  void OnShowScreen() override;
};

class D : public ABCDEFG {
 public:
  MZ_SCRIPT(D, ABCDEFG);
  bool checkBridge = false;  // area D's stage-3 event has run in this scene
  int NextSection(const std::string& Key) override;
  void OnShowScreen() override;
  static void bind(engine::Binder<D>& b);
};

class E : public ABCDEFG {
 public:
  MZ_SCRIPT(E, ABCDEFG);
  bool checkBoys = false;  // area E's stage-5 event has run in this scene
  void OnShowScreen() override;
  static void bind(engine::Binder<E>& b);
};

class F : public ABCDEFG {
 public:
  MZ_SCRIPT(F, ABCDEFG);
  int NextSection(const std::string& Key) override;
  void objInit() override;
  void OnShowScreen() override;
};

class G : public ABCDEFG {
 public:
  MZ_SCRIPT(G, ABCDEFG);
  void OnShowScreen() override;
};

class H : public ABCDEFG {
 public:
  MZ_SCRIPT(H, ABCDEFG);
  void OnShowScreen() override;
};

}  // namespace game
