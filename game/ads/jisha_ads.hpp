#pragma once
// The in-house ads: the maker's own advertising page, shown in an in-game web view over the title
// when the start-up decides so (game/ads/ad_manager.hpp).
//
// JishaAds (one scene-surviving instance): when it starts without a network it only reports the
// step as done (`is_Check_load`); otherwise it puts the window "JishaAdsView" under the scene's
// "UI" and reports the step done once the page has loaded or failed. A development server on this
// machine counts as reachable without a network.
//
// JishaAdsView (the window): loads the page "…/app/qorads.php?appid=BUNDLE&version=VERSION&os=Android"
// of the maker's server into the web view on "bg/webivew", sends tapped links to the system
// browser through the link gate, and enables its close button "bg/Button" one second
// (`TimeoutSec`) after it starts. A page that fails counts as loaded, so the start-up goes on.
//
// MyWebview: a general web view holder (an address set, then loaded on request).
// Main thread only.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <string>

namespace engine {
class WebView;
class Button;
}  // namespace engine

namespace game {

class JishaAdsView : public engine::Component {
 public:
  MZ_SCRIPT(JishaAdsView, engine::Component);
  engine::Object* webobject = nullptr;  // "bg/webivew"
  engine::WebView* webview = nullptr;
  bool is_load_Complete = false;
  float TimeoutSec = 1.f;  // the close button's delay
  float addTime = 0;
  bool isadtime = false;   // the delay has passed

  // The page's address from the settings; "" when there is no server.
  static std::string page_url();

  void WebViewClose();  // stops loading and hides the window
  void Show();          // shows the web view again
  void Stop();          // stops loading

  void start() override;
  void update() override;
  void on_destroy() override;
  static void bind(engine::Binder<JishaAdsView>& b);

 private:
  void PageFinished();
  void PageError(int code, const std::string& message);
  engine::Button* close_ = nullptr;
};

class JishaAds : public engine::Component {
 public:
  MZ_SCRIPT(JishaAds, engine::Component);
  static JishaAds* Instance();
  JishaAdsView* jishaadsview = nullptr;
  bool is_Check_load = false;  // the page has loaded, failed, or there is no network

  // Whether the in-house ads page can be reached now.
  static bool reachable();

  void awake() override;
  void start() override;
  void on_destroy() override;
  static void bind(engine::Binder<JishaAds>& b);

 private:
  engine::Routine LoadCheck();
  bool claimed_ = false;
};

class MyWebview : public engine::Component {
 public:
  MZ_SCRIPT(MyWebview, engine::Component);
  std::string url;
  engine::WebView* webview = nullptr;  // null: the one on this object (made when missing)
  bool closable = false;               // the page asked to be closed

  void setUrl(const std::string& u) { url = u; }
  void CreateWebview();
  void start() override;
  static void bind(engine::Binder<MyWebview>& b);
};

}  // namespace game
