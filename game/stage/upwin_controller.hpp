#pragma once
// UpwinController: the stack of up windows (close-ups) over the screens. An up window of an
// object X is the scene object "w_" + X under the holder "Hiddens/Win" + letter of the screen it
// belongs to; opening moves it under "Show", closing moves it back. Only the top of the stack is
// on display; a window opened over the item close-up sets the stack below aside and brings it
// back when its own windows are closed. Windows are re-parented, never created or destroyed.
//
// Window script protocol: when a window is put on display its scripts get "getConditions",
// "execAnimation" and "OnShow" by name; when a pop starts, every window under "Show" gets
// "OnHidden". A script without the method is skipped; an exception inside is caught.
#include "engine/core/registry.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class GameController;
class ScreenController;
class UpwinController;

// The receiver of push and pop notifications (the stage root; hooks only).
class UpwinDelegate {
 public:
  virtual ~UpwinDelegate() = default;
  virtual void OnBeginPush(UpwinController* controller) = 0;
  virtual void OnCompletePush(UpwinController* controller) = 0;
  virtual void OnFailedPush(UpwinController* controller) = 0;
  virtual void OnBeginPop(UpwinController* controller) = 0;
  virtual void OnCompletePop(UpwinController* controller) = 0;
  virtual void OnFailedPop(UpwinController* controller) = 0;
};
using OnCompleteDelegate = std::function<void(UpwinController*)>;

// Marks a grouping container under the item close-up root; dissolved at set-up.
class SplitHidden : public engine::Component {
 public:
  MZ_SCRIPT(SplitHidden, engine::Component);
};

class UpwinController : public engine::Component {
 public:
  MZ_SCRIPT(UpwinController, engine::Component);
  std::string TAG = "UpwinController";
  ScreenController* screenController = nullptr;
  engine::Object* UpWindow = nullptr;
  engine::Object* UpItem = nullptr;
  GameController* gameController = nullptr;
  engine::Object* Show = nullptr;
  engine::Object* Hiddens = nullptr;
  engine::Object* Back = nullptr;
  engine::Object* WinA = nullptr;
  engine::Object* WinB = nullptr;
  engine::Object* WinC = nullptr;
  engine::Object* WinD = nullptr;
  engine::Object* WinE = nullptr;
  engine::Object* WinF = nullptr;
  engine::Object* WinG = nullptr;
  engine::Object* WinH = nullptr;
  std::string currentScreen;
  UpwinDelegate* upwinDelegate = nullptr;
  std::vector<std::string> LIFO;
  std::vector<std::string> TEMPORARY_LIFO;
  bool windowOK = false;
  std::map<std::string, std::function<void()>> ActionQueue;
  std::optional<std::string> TEMPORARY_SCREEN;

  // Opens the window prefix + objectname + sufix; `item` opens it over the item close-up, taking
  // it from the holder of `screen` when given.
  void push(const std::string& objectname, const std::string& prefix = "", bool item = false,
            const std::string& sufix = "", std::optional<std::string> screen = std::nullopt);
  void pop();
  void popall();
  void setCurrentScreen(const std::string& screen);
  void hierarchy(engine::Object* front, engine::Object* back);
  void AddActionQueue(const std::string& key, std::function<void()> onComplete);
  void CloseShow();
  void CloseHidden();

  // The member of the given name among Show, Hiddens, Back and WinA … WinH; null for any other.
  engine::Object** member(std::string_view name);
  // The holder of the current screen (null when missing).
  engine::Object* current_holder();

  void start() override;
  static void bind(engine::Binder<UpwinController>& b);

 private:
  void window_switch(const char* op, const std::optional<std::string>& name, void (UpwinDelegate::*begin)(UpwinController*),
                     void (UpwinDelegate::*complete)(UpwinController*), void (UpwinDelegate::*failed)(UpwinController*));
  void move(const char* op, engine::Object* src, engine::Object* dst, std::function<void()> fallback, bool protocol);
  void dropShow();
  void setShow();
  void log_stack(const char* op, const char* kind);
  void notify(void (UpwinDelegate::*cb)(UpwinController*));

  void push1(std::string o) { push(o); }
  void push2(std::string o, std::string p) { push(o, p); }
  void push3(std::string o, std::string p, bool i) { push(o, p, i); }
  void push4(std::string o, std::string p, bool i, std::string s) { push(o, p, i, s); }
  void push5(std::string o, std::string p, bool i, std::string s, engine::Value screen);
};

}  // namespace game
