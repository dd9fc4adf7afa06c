/*
 * Shows a web page in a window and tells the waiting start-up when that step is over. JishaAds
 * tests whether the page can be reached, makes the window and polls its is_load_Complete from a
 * routine, then raises is_Check_load. The window raises its flag when the page finishes or fails,
 * or when it has no web object, while a separate timer in update enables the close button.
 * MyWebview stands apart from both: it loads a given address on request and notes when the page
 * asks to be closed.
 */
#include "game/ads/jisha_ads.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/device.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/web/web_view.hpp"
#include "game/ads/ad_manager.hpp"
#include "game/data/app_settings.hpp"

namespace game {

namespace {
constexpr const char* kCh = "ads";
}

// ---------------------------------------------------------------- JishaAdsView
std::string JishaAdsView::page_url() {
  const std::string base = server_base();
  if (base.empty()) return {};
  return base + "/app/qorads.php?appid=" + AppSettings::current().BUNDLE + "&version=" + std::string(AppSettings::VERSION) +
         "&os=Android";
}

void JishaAdsView::start() {
  is_load_Complete = false;
  engine::log::info(kCh, "JishaAdsViewロード");
  engine::Object* bg = obj().find_child("bg");
  webobject = bg ? bg->find_child("webivew") : nullptr;
  if (!webobject) {
    // Nothing to show: the start-up must not wait for a page that cannot come.
    engine::log::error(kCh, "JishaAdsView {}: no \"bg/webivew\"; the in-house ads are skipped", obj().path());
    is_load_Complete = true;
    return;
  }
  // A web view placed in the prefab is used as it is; one is added when the object has none.
  webview = webobject->get_component<engine::WebView>();
  if (!webview) webview = webobject->add_component<engine::WebView>();
  webview->reference = webobject;
  if (engine::Object* b = bg->find_child("Button")) close_ = b->get_component<engine::Button>();
  if (close_) {
    // Locked until the timer in update has run out, whether or not the page has loaded by then.
    close_->interactable = false;
    close_->on_click.once({this, "WebViewClose"}, [this] { WebViewClose(); });
  } else {
    engine::log::warn(kCh, "JishaAdsView {}: no close button \"bg/Button\"", obj().path());
  }
  const std::string url = page_url();
  webview->open_links_externally = true;
  if (url.empty()) webview->load_html({}, {});
  else webview->load_url(url);
  webview->on_page_finished.once({this, "finished"}, [this](const std::string&) { PageFinished(); });
  webview->on_page_error.once({this, "error"}, [this](int code, const std::string& m) { PageError(code, m); });
  Show();
}

// Takes its own handler off, so that later page loads in the same view do not come through here
// again. The error handler stays on until on_destroy.
void JishaAdsView::PageFinished() {
  engine::log::info(kCh, "HTMLロード正常終了");
  if (webview) webview->on_page_finished.remove({this, "finished"});
  is_load_Complete = true;
}

// The window stays up after a failure; the player leaves it with the close button.
void JishaAdsView::PageError(int code, const std::string& message) {
  engine::log::info(kCh, "{} {}", code, message);
  engine::log::info(kCh, "インターネット接続がない{}", code);
  is_load_Complete = true;
}

// Adds up frame time since the start, independent of the page. With TimeoutSec at 1 and frames of
// 0.25 seconds, the fourth update reaches 1.0 and enables the button; after that isadtime ends the
// work here.
void JishaAdsView::update() {
  if (isadtime) return;
  addTime += engine::Time::delta_time();
  if (addTime < TimeoutSec) return;
  isadtime = true;
  if (close_) close_->interactable = true;
  engine::log::info(kCh, "webview　クローズボタン有効化します。");
}

// The window is hidden, not destroyed, so the pointer that JishaAds holds to it stays good and the
// page handlers stay attached.
void JishaAdsView::WebViewClose() {
  Stop();
  obj().set_active(false);
}

void JishaAdsView::Show() {
  if (engine::alive(webobject)) webobject->set_active(true);
}

void JishaAdsView::Stop() {
  if (engine::alive(webview)) webview->stop();
}

// The handlers capture this script, so they must come off a web view that outlives it. The view
// may also have gone first, hence the test.
void JishaAdsView::on_destroy() {
  if (engine::alive(webview)) {
    webview->on_page_finished.remove({this, "finished"});
    webview->on_page_error.remove({this, "error"});
  }
}

void JishaAdsView::bind(engine::Binder<JishaAdsView>& b) {
  b.field<&JishaAdsView::TimeoutSec>("TimeoutSec")
      .method<&JishaAdsView::WebViewClose>("WebViewClose")
      .method<&JishaAdsView::Show>("Show")
      .method<&JishaAdsView::Stop>("Stop")
      .property<&JishaAdsView::is_load_Complete>("is_load_Complete")
      .property<&JishaAdsView::isadtime>("isadtime");
}

// ---------------------------------------------------------------- JishaAds
JishaAds* JishaAds::Instance() { return engine::Singleton<JishaAds>::Instance(); }

bool JishaAds::reachable() { return engine::device::internet_reachable() || server_is_loopback(); }

void JishaAds::awake() { claimed_ = engine::Singleton<JishaAds>::claim(this); }

// The slot is given back by the instance that holds it; a copy that lost the claim leaves it
// alone.
void JishaAds::on_destroy() {
  if (claimed_ && engine::Singleton<JishaAds>::HasInstance() && engine::Singleton<JishaAds>::Instance() == this)
    engine::Singleton<JishaAds>::reset();
}

// Each early way out raises is_Check_load, because the start-up waits for that flag and no
// LoadCheck runs to raise it.
void JishaAds::start() {
  if (!reachable()) {
    engine::log::info(kCh, "ネットワークがないため自社広告を表示しません");
    is_Check_load = true;
    return;
  }
  auto& sm = engine::SceneManager::instance();
  engine::Object* ui = sm.find("UI");
  engine::Object* window = sm.instantiate("JishaAdsView", ui);
  if (!window) {
    engine::log::error(kCh, "the in-house ads window JishaAdsView cannot be made; the step is skipped");
    is_Check_load = true;
    return;
  }
  if (!ui) window->sort_order = 8500;  // over the title without a "UI" holder
  window->rect().pos = {0, 0};
  engine::log::info(kCh, "seisei");
  jishaadsview = window->get_component<JishaAdsView>();
  start_routine(LoadCheck(), "LoadCheck");
}

// Polls about ten times a second, with the first test before any wait. The window is tested for
// being alive before its flag is read, since it can be destroyed between two passes.
engine::Routine JishaAds::LoadCheck() {
  for (;;) {
    // A window closed with its scene has nothing more to wait for.
    if (!engine::alive(jishaadsview) || jishaadsview->is_load_Complete) {
      engine::log::info(kCh, "webload チェック load完了");
      is_Check_load = true;
      co_return;
    }
    engine::log::info(kCh, "webload チェック load未完了 再度チェックします");
    co_await engine::wait_seconds(0.1f);
  }
}

void JishaAds::bind(engine::Binder<JishaAds>& b) { b.property<&JishaAds::is_Check_load>("is_Check_load"); }

// ---------------------------------------------------------------- MyWebview
void MyWebview::start() {
  // An assigned web view comes first, then one on this object, and a new one is added last.
  if (!webview) webview = obj().get_component<engine::WebView>();
  if (!webview) webview = obj().add_component<engine::WebView>();
  // Only the close request matters to this holder.
  webview->on_page_started.once({this, "started"}, [](const std::string&) {});
  webview->on_page_finished.once({this, "finished"}, [](const std::string&) {});
  webview->on_page_error.once({this, "error"}, [](int, const std::string&) {});
  webview->on_close_request.once({this, "close"}, [this] { closable = true; });
}

void MyWebview::CreateWebview() {
  // A caller may ask for the page before the engine has run start(), so the web view and its
  // handlers are made here. A later start() finds the web view already set.
  if (!webview) start();
  webview->load_url(url);
  engine::log::info(kCh, "webview === {}", obj().path());
}

void MyWebview::bind(engine::Binder<MyWebview>& b) {
  b.member<&MyWebview::url>("url")
      .ref<&MyWebview::webview>("webview")
      .method<&MyWebview::setUrl>("setUrl")
      .method<&MyWebview::CreateWebview>("CreateWebview")
      .property<&MyWebview::closable>("closable");
}

}  // namespace game
