/*
 * Runs the start-up of the ads: it asks the settings server for flags and limits, waits a bounded
 * number of rounds for the answer, starts the ad network whether or not one came, and fades out
 * the start-up background. In the title scene, routines on AdManager first wait for the tracking
 * consent, then run the server wait and the background removal side by side; these meet through
 * flags that they poll. Answers of the transport and the network are posted to the main thread and
 * find their component through a shared block, which holds null once it is destroyed. A separate
 * small component counts down two seconds and asks for an interstitial.
 */
#include "game/ads/ad_manager.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/ad_banner.hpp"
#include "game/ads/analytics.hpp"
#include "game/ads/settings_transport.hpp"
#include "game/ads/video_ads.hpp"
#include "game/data/app_settings.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/util/by_name.hpp"
#include "game/util/extensions.hpp"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace game {

namespace {
constexpr const char* kCh = "ads";
constexpr float kRetrySeconds = 10.f;

// A function-local static is built on first use, so setting a transport does not depend on the
// initialisation order of other files. An empty slot makes Request() take the default transport.
SettingsTransport& transport_slot() {
  static SettingsTransport t;
  return t;
}

// The whole text must be one finite number: "1.5" passes, while "1.5s", " 1.5" and "+1.5" fail,
// and isfinite refuses the "inf" and "nan" that from_chars accepts. A refused text such as "12x"
// may still have written 12 to out, so out counts only when the result is true.
bool parse_float(const std::string& s, float& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

// The same whole-text rule for integers: "3.5" fails because reading stops at the point, and a
// value beyond the range of int fails with an error code.
bool parse_int(const std::string& s, int& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

// The host of "host[:port]" (a bracketed IPv6 address keeps its brackets) is this machine.
bool is_loopback(std::string_view host) {
  // Brackets are handled first, since the colons inside them would mislead the port search below.
  // When the closing bracket is missing, npos + 1 wraps to 0 and leaves an empty host, which
  // matches nothing.
  if (host.starts_with("[")) {
    host = host.substr(0, host.find(']') + 1);
  } else if (auto c = host.rfind(':'); c != std::string_view::npos) {
    host = host.substr(0, c);
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Keeps a long answer from filling the log: a text of 1000 bytes is cut after 300 and followed by
// its full size.
std::string shorten(std::string_view s, size_t n = 300) {
  if (s.size() <= n) return std::string(s);
  return std::string(s.substr(0, n)) + "…(" + std::to_string(s.size()) + " bytes)";
}
}  // namespace

// ---------------------------------------------------------------- InitData
InitDataRead read_init_data(std::string_view body, InitData& out) {
  // Reset first, so Empty and NotJson leave only defaults. BadNumber is different: the flags and
  // the numbers read before the bad one stay set, and Apply() uses them.
  out = InitData{};
  if (body.empty()) return InitDataRead::Empty;
  // An oversized answer is refused before any parsing and reported like broken JSON.
  if (body.size() > kInitDataMaxBytes) return InitDataRead::NotJson;
  nlohmann::json j = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return InitDataRead::NotJson;
  // Values must be strings even under keys that are not used here: an apply of "1" is accepted, a
  // bare 1 refuses the whole answer. The get<std::string>() below relies on this, as it would
  // throw on another type.
  for (auto& [k, v] : j.items())
    if (!v.is_string()) return InitDataRead::NotJson;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    return it->get<std::string>();
  };
  // A missing key gives an empty optional, which is unequal to "1", so an absent flag is false,
  // just like the text "true".
  out.apply = text("apply") == "1";
  out.tenjin = text("tenjin") == "1";
  out.jisha_webview = text("jisha_webview") == "1";
  float f;
  int n;
  // The numbers are read in a fixed order and the first missing or malformed one ends the reading.
  // With a bad menu_limit_secound, for instance, the pause limit is kept while menu_limit_count
  // and ads_kidou stay unset.
  if (auto s = text("pause_limit_secound"); s && parse_float(*s, f)) out.pause_limit_secound = f;
  else return InitDataRead::BadNumber;
  if (auto s = text("menu_limit_secound"); s && parse_float(*s, f)) out.menu_limit_secound = f;
  else return InitDataRead::BadNumber;
  if (auto s = text("menu_limit_count"); s && parse_int(*s, n)) out.menu_limit_count = n;
  else return InitDataRead::BadNumber;
  if (auto s = text("ads_kidou"); s && parse_int(*s, n)) out.ads_kidou = n;
  else return InitDataRead::BadNumber;
  return InitDataRead::Ok;
}

// ---------------------------------------------------------------- request
void set_settings_transport(SettingsTransport t) { transport_slot() = std::move(t); }

// Only the first preferred locale counts, and its language code must match exactly: "ja" gives
// "Japanese". No locale or a code outside the table gives "Unknown".
std::string system_language_name() {
  static const std::pair<const char*, const char*> kNames[] = {
      {"ja", "Japanese"}, {"en", "English"}, {"zh", "Chinese"},    {"ko", "Korean"},  {"fr", "French"},
      {"de", "German"},   {"es", "Spanish"}, {"it", "Italian"},    {"pt", "Portuguese"}, {"ru", "Russian"},
      {"nl", "Dutch"},    {"th", "Thai"},    {"vi", "Vietnamese"}, {"id", "Indonesian"},
  };
  std::string code;
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // Copied before the release, because SDL keeps the strings in the same allocation as the list.
    if (locales[0].language) code = locales[0].language;
    SDL_free(locales);
  }
  for (auto& [c, name] : kNames)
    if (code == c) return name;
  return "Unknown";
}

// Gives the server address without trailing slashes, or an empty text when DOMAIN is empty, which
// the callers take as no server. A bare host gets https in front, and plain http to a host other
// than this machine is turned into https.
std::string server_base() {
  const AppSettings& s = AppSettings::current();
  std::string host = s.DOMAIN;
  if (host.empty()) return {};
  std::string base;
  if (host.starts_with("http://")) {
    // Plain http only for a development server on this machine.
    const std::string h = host.substr(7);
    base = is_loopback(h) ? host : "https://" + h;
  } else if (host.starts_with("https://")) {
    base = host;
  } else {
    base = "https://" + host;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

bool server_is_loopback() {
  const std::string base = server_base();
  const size_t p = base.find("://");
  // Skips the three characters of "://" to reach the host. An empty base has no such separator and
  // gives false.
  return p != std::string::npos && is_loopback(std::string_view(base).substr(p + 3));
}

std::string settings_url(int installsend) {
  const AppSettings& s = AppSettings::current();
  const std::string base = server_base();
  if (base.empty()) return {};
  return base + "/app/" + std::string(AppSettings::APPNAME) + "/init.php?installsend=" + std::to_string(installsend) +
         "&os=android&version=" + std::string(AppSettings::VERSION) + "&bundle=" + s.BUNDLE +
         "&lang=" + system_language_name();
}

void AppInit::awake() {
  // Set before Request(), because the posted answer looks the component up here.
  alive_->self = this;
  // The value is 1 until Apply() has accepted an answer and stored 9; later starts then send 9.
  const int install = engine::Prefs::instance().get_int("INSTALL", 1);
  url = settings_url(install);
  if (url.empty()) {
    // No maker's server is set: nothing to ask; the start-up goes on with the defaults.
    engine::log::info(kCh, "DOMAIN が未設定のため自社サーバーへのリクエストなし");
    // No request was made, yet this counts as a failed round, so ServerWait() gives up at once
    // instead of waiting out its rounds.
    roundFailed = true;
    return;
  }
  engine::log::info(kCh, "url === {}", url);
  Request();
}

// Answers and retries still under way keep the shared block alive, find null in it and do nothing.
void AppInit::on_destroy() { alive_->self = nullptr; }

void AppInit::Request() {
  engine::log::info(kCh, "自社サーバーへリクエスト送信");
  ++requests;
  roundFailed = false;
  SettingsTransport t = transport_slot() ? transport_slot() : default_settings_transport();
  // Outstanding until the answer has been posted: a headless run waits for it (bounded).
  engine::MainThreadQueue::instance().work_started();
  auto alive = alive_;
  t(url, [alive](const SettingsReply& r) {
    // The reply is copied into the task, since the reference need not outlive this callback.
    engine::post_to_main([alive, r] {
      if (AppInit* self = alive->self; engine::alive(self)) self->OnReply(r);
    });
    // Reported only after the answer is queued, so there is no moment in which the request is
    // neither outstanding nor waiting in the queue.
    engine::MainThreadQueue::instance().work_finished();
  });
}

// A failed transfer and an answer that Apply() refuses end the same way, with another request
// later.
void AppInit::OnReply(const SettingsReply& r) {
  if (!r.ok) {
    engine::log::info(kCh, "自社サーバー通信エラー === {} {}", r.status, r.error);
    RetryLater();
    return;
  }
  if (!Apply(r.body)) RetryLater();
}

void AppInit::RetryLater() {
  // The mark stands until the retry ten seconds later, which leaves ServerWait(), looking about
  // once a second, time to notice it.
  roundFailed = true;
  auto alive = alive_;
  // The shared block is passed as a parameter because a coroutine copies its parameters into its
  // frame; a capture would belong to the lambda object, which is gone once this statement ends.
  // Requests repeat after each failure until an answer is accepted, even when AdManager has
  // already gone on without one.
  start_routine(
      [](std::shared_ptr<Alive> a) -> engine::Routine {
        co_await engine::wait_seconds(kRetrySeconds);
        if (AppInit* self = a->self; engine::alive(self) && !self->isComplete) self->Request();
      }(alive),
      "AppInitRetry");
}

// Returns true only for a completely good answer. An empty or malformed one changes no setting,
// while one with a bad number still applies its flags and the numbers read so far, then returns
// false so that the request is repeated.
bool AppInit::Apply(const std::string& body) {
  InitData d;
  const InitDataRead res = read_init_data(body, d);
  auto opt = [](const auto& o) { return o ? fmt::format("{}", *o) : std::string("-"); };
  if (res == InitDataRead::Empty) {
    engine::log::info(kCh, "自社サーバーの答えが空");
    return false;
  }
  if (res == InitDataRead::NotJson) {
    engine::log::info(kCh, "{}", shorten(body));
    engine::log::info(kCh, "データが不正");
    return false;
  }
  engine::log::info(kCh, "{}    {} {} {}", shorten(body), opt(d.pause_limit_secound), opt(d.menu_limit_secound),
                    opt(d.menu_limit_count));
  // The flags count at once, even when a number below turns out bad.
  AppSettings::current().APPLY_CHECK = d.apply;
  isTenjin = d.tenjin;
  is_jisha_webview = d.jisha_webview;
  if (is_jisha_webview) engine::log::info(kCh, "自社広告表示");
  auto& prefs = engine::Prefs::instance();
  // A limit that was not read keeps its stored value.
  if (d.pause_limit_secound) prefs.set_float("PAUSE_LIMIT_SECOUND", *d.pause_limit_secound);
  if (d.menu_limit_secound) prefs.set_float("MENU_LIMIT_SECOUND", *d.menu_limit_secound);
  if (d.menu_limit_count) prefs.set_int("MENU_LIMIT_COUNT", *d.menu_limit_count);
  if (d.ads_kidou) prefs.set_int("ADS_KIDOU", *d.ads_kidou);
  if (res == InitDataRead::BadNumber) {
    engine::log::info(kCh, "データが不正");
    return false;
  }
  prefs.set_int("INSTALL", 9);
  prefs.save();
  // Stops further retries and lets ServerWait() continue to the in-house ads and the network.
  isComplete = true;
  return true;
}

void AppInit::bind(engine::Binder<AppInit>& b) {
  b.property<&AppInit::url>("url")
      .property<&AppInit::isComplete>("isComplete")
      .property<&AppInit::isTenjin>("isTenjin")
      .property<&AppInit::is_jisha_webview>("is_jisha_webview");
}

// ---------------------------------------------------------------- AdManager
AdManager* AdManager::Instance() { return engine::Singleton<AdManager>::Instance(); }

void AdManager::awake() {
  claimed_ = engine::Singleton<AdManager>::claim(this);
  // A duplicate leaves its own block at null, and its start() and time-out do nothing.
  if (claimed_) alive_->self = this;
}

void AdManager::on_destroy() {
  alive_->self = nullptr;
  if (claimed_ && engine::Singleton<AdManager>::HasInstance() && engine::Singleton<AdManager>::Instance() == this)
    engine::Singleton<AdManager>::reset();
}

void AdManager::start() {
  if (!claimed_) return;
  // A run that begins in another scene starts the network directly, without background, consent or
  // settings request.
  if (engine::SceneManager::instance().active_scene() == "TitleScene") SetUp();
  else AdsInit();
}

void AdManager::update() {
  // The in-house ads step never holds the start-up longer than TimeoutSec.
  if (claimed_ && !isadtime) {
    // The clock runs from the first frame, not from the start of the web check, so the time spent
    // on consent and on the server counts against TimeoutSec too.
    addTime += engine::Time::delta_time();
    if (addTime >= TimeoutSec) {
      // Makes the time-out fire once, and also tells ShowJishaWebview() not to start a check that
      // would come too late.
      isadtime = true;
      engine::log::info(kCh, "タイムアウト Webview チェック終了");
      isWebviewComplete = true;
      stop_routine("WebCheck");
    }
  }
  // The background fades as one: its pictures and texts follow the fading image.
  if (fading_ && engine::alive(AppInitBgObj)) {
    auto* img = AppInitBgObj->get_component<engine::Image>();
    auto* group = AppInitBgObj->get_component<engine::CanvasGroup>();
    if (img && group) group->alpha = img->color.a;
  }
}

// A missing background does not stop the start-up: AppInitBgObj stays null, and DestroyInitBg()
// then reports it as removed.
void AdManager::SetUp() {
  auto& sm = engine::SceneManager::instance();
  engine::Object* ui = sm.find("UI");
  AppInitBgObj = sm.instantiate("AppInitBg", ui);
  if (AppInitBgObj) {
    if (!ui) AppInitBgObj->sort_order = 8000;  // over the title without a "UI" holder
    AppInitBgObj->rect().pos = {0, 0};
    engine::log::info(kCh, "AppInitBg を貼り付け");
  } else {
    engine::log::error(kCh, "the start-up background AppInitBg cannot be made; the start-up goes on without it");
  }
  obj().dont_destroy_on_load();
  apptracking = obj().add_component<AppTracking>();
  start_routine(ConsentWait(), "ConsentWait");
}

engine::Routine AdManager::ConsentWait() {
  engine::log::info(kCh, "ffff");
  // This wait has no time limit; neither the settings request nor the background removal begins
  // before the consent step is complete.
  while (!(engine::alive(apptracking) && apptracking->idfaComplete)) {
    engine::log::info(kCh, "AppTracking Complete === false");
    co_await engine::wait_seconds(0.2f);
  }
  engine::log::info(kCh, "AppTracking Complete === true");
  // SetUp() can be called by name as well, so a second pass must not add another request or a
  // second server wait.
  if (!appinit_) {
    appinit_ = obj().add_component<AppInit>();
    start_routine(ServerWait(), "check");
  }
  start_routine(DestroyInitBg(), "DestroyInitBg");
}

// Ends in AdsInit() on both ways out. A pass without an answer or failure takes one second and
// raises retrycnt: counting from 0 with maxcnt 2, the wait gives up after the fourth second, when
// retrycnt is 3.
engine::Routine AdManager::ServerWait() {
  for (;;) {
    if (engine::alive(appinit_) && appinit_->isComplete) {
      engine::log::info(kCh, "******サーバーへの接続SUCESS******");
      GetJishaWebview();
      AdsInit();
      co_return;
    }
    // Nothing more to wait for this round: the request has already failed (or there is no server).
    const bool failed = !engine::alive(appinit_) || appinit_->roundFailed;
    if (!failed) {
      co_await engine::wait_seconds(1.f);
      engine::log::info(kCh, "サーバーからのレスポンス待機中");
      // Looks again after the pause, so an answer that arrived during the last wait is taken as a
      // success and not lost to the limit below.
      if (engine::alive(appinit_) && appinit_->isComplete) continue;
    }
    if (failed || retrycnt > maxcnt) {
      engine::log::info(kCh, "******サーバーへの接続不可******");
      engine::log::info(kCh, "リトライが2回超えたから通信停止 広告作成");
      // Set on giving up, not on success: it lets DestroyInitBg() remove the background without an
      // accepted answer or a finished web step.
      isAppInit_complete = true;
      AdsInit();
      co_return;
    }
    ++retrycnt;
  }
}

// Each way of skipping the in-house ads must set isWebviewComplete, because after an accepted
// answer the background stays until that flag is set.
void AdManager::GetJishaWebview() {
  engine::log::info(kCh, "GetJishaWebview");
  if (!engine::alive(appinit_) || !appinit_->is_jisha_webview) {
    engine::log::info(kCh, "自社広告表示しません");
    isWebviewComplete = true;
  } else if (AppSettings::current().APPLY_CHECK) {
    engine::log::info(kCh, "自社表示しません **訳あり APPLY_CHECK");
    isWebviewComplete = true;
  } else {
    engine::log::info(kCh, "自社広告表示します");
    ShowJishaWebview();
  }
}

void AdManager::ShowJishaWebview() {
  if (!engine::Registry::instance().find("JishaAds")) {
    // The in-house ads window comes with the web view; until then the step is skipped.
    engine::log::info(kCh, "JishaAds がないため自社広告をスキップ");
    isWebviewComplete = true;
    return;
  }
  jishaads = singleton_by_name("JishaAds");
  engine::log::info(kCh, "jishaads === {}", jishaads ? jishaads->object()->path() : std::string("null"));
  // After the time-out the flag is already set, so no check is needed.
  if (!isadtime) start_routine(WebCheck(), "WebCheck");
}

engine::Routine AdManager::WebCheck() {
  while (!(engine::alive(jishaads) && member_is_set(jishaads, "is_Check_load"))) {
    // A window that is absent or was destroyed ends the wait as if it had loaded; without this
    // test the loop would run on with nothing left to report.
    if (!engine::alive(jishaads)) break;
    engine::log::info(kCh, "Webcheck 未完了");
    co_await engine::wait_seconds(0.1f);
  }
  engine::log::info(kCh, "Webcheck = ロード完了");
  isWebviewComplete = true;
}

// The settings file is loaded before initialize(), so the network has it when it starts. An empty
// prefs folder skips this step.
void AdManager::AdsInit() {
  engine::log::info(kCh, "AdsInit");
  auto& net = engine::AdNetwork::instance();
  // Development runs and walkthroughs drive the simulated network from the data folder.
  if (const auto& folder = engine::Prefs::instance().folder(); !folder.empty())
    net.load_settings_file(folder / "ad_network.json");
  auto alive = alive_;
  // The key is a setting; the network checks its form and never logs it.
  net.initialize(AppSettings::current().SDK_KEY, [alive] {
    // The network's thread: the rest belongs to the main thread.
    engine::post_to_main([alive] {
      AdManager* self = alive->self;
      if (!engine::alive(self)) return;
      self->isSdkInitialized = true;
      engine::log::info(kCh, "広告SDK初期化完了");
      // Asked before Instance(), since afterwards it could not be told whether the component was
      // there already. Only one that was there is told to load again; the banner below follows the
      // same pattern.
      const bool had_video = engine::Singleton<VideoAds>::HasInstance();
      VideoAds* v = VideoAds::Instance();
      if (had_video) v->VideoAdsInit();  // its loads before the SDK was up found nothing
      self->videoads = v;
      const bool had_banner = engine::Singleton<AdBanner>::HasInstance();
      AdBanner* b = AdBanner::Instance();
      if (had_banner) b->SdkInitialized();
      self->adbanner = b;
    });
  });
}

engine::Routine AdManager::DestroyInitBg() {
  for (;;) {
    engine::log::info(kCh, "DestroyInitBgDestroyInitBgDestroyInitBg");
    const bool app_complete = engine::alive(appinit_) && appinit_->isComplete;
    engine::log::info(kCh, "isAppInit_completee == {}", isAppInit_complete);
    engine::log::info(kCh, "AppInitAppInitAppInit == {}", app_complete);
    engine::log::info(kCh, "isIAP_complete == {}", false);
    // Two ways lead out: the server wait gave up, or an answer was accepted and the web step is
    // over. An accepted answer alone is not enough.
    if (isAppInit_complete || (app_complete && isWebviewComplete)) break;
    co_await engine::wait_seconds(1.f);
  }
  engine::log::info(kCh, "削除開始");
  if (!engine::alive(AppInitBgObj)) {
    isBgRemoved = true;
    co_return;
  }
  auto* fade = AppInitBgObj->get_component<myFade>();
  if (!fade) fade = AppInitBgObj->add_component<myFade>();
  fade->speed = 0.03f;
  fade->isFinishDestroy = true;
  fade->isFadeOut = true;
  // From now on update() copies the image's alpha to the whole group, until the callback below
  // clears the flag.
  fading_ = true;
  auto alive = alive_;
  // The callback holds the shared block rather than this, as the manager may be destroyed before
  // the fade ends. isBgRemoved therefore turns true at the end of the fade, not at its start.
  fade->onCompleteFadeOut = [alive] {
    if (AdManager* self = alive->self; engine::alive(self)) {
      self->isBgRemoved = true;
      self->fading_ = false;
    }
  };
}

void AdManager::OptinWindowShow() {
  auto& sm = engine::SceneManager::instance();
  engine::Object* window = sm.instantiate("OptinTutorial", sm.find("UI"));
  engine::Component* tutorial = window ? window->get_component_by_name("OptinTutolial") : nullptr;
  // Without the window or its script nothing could report completion, so the start-up goes
  // straight on; a window that lacks the script is destroyed first.
  if (!window || !tutorial) {
    engine::log::info(kCh, "OptinTutorial がないためオプトインチュートリアルをスキップ");
    if (window) window->destroy();
    SetUp();
    return;
  }
  window->rect().pos = {0, 0};
  window->rect().scale = {1, 1};
  start_routine(OptinWait(tutorial, window), "OptinWait");
}

engine::Routine AdManager::OptinWait(engine::Component* tutorial, engine::Object* window) {
  co_await engine::wait_seconds(0.1f);
  // A tutorial that is destroyed ends the wait like a completed one, and SetUp() follows in both
  // cases. The flag is read by name every half second.
  while (engine::alive(tutorial) && !member_is_set(tutorial, "isComplete")) {
    engine::log::info(kCh, "オプトインチュートリアル未完了");
    co_await engine::wait_seconds(0.5f);
  }
  engine::log::info(kCh, "オプトインチュートリアル完了");
  if (engine::alive(window)) window->destroy();
  SetUp();
}

void AdManager::bind(engine::Binder<AdManager>& b) {
  b.method<&AdManager::SetUp>("SetUp")
      .method<&AdManager::AdsInit>("AdsInit")
      .method<&AdManager::GetJishaWebview>("GetJishaWebview")
      .method<&AdManager::ShowJishaWebview>("ShowJishaWebview")
      .method<&AdManager::OptinWindowShow>("OptinWindowShow")
      .field<&AdManager::TimeoutSec>("TimeoutSec")
      .field<&AdManager::maxcnt>("maxcnt")
      .property<&AdManager::isAppInit_complete>("isAppInit_complete")
      .property<&AdManager::isWebviewComplete>("isWebviewComplete")
      .property<&AdManager::isSdkInitialized>("isSdkInitialized")
      .property<&AdManager::isBgRemoved>("isBgRemoved")
      .property<&AdManager::retrycnt>("retrycnt");
}

// ---------------------------------------------------------------- WaitAdview
void WaitAdview::start() { engine::log::info(kCh, "WaitAdviewWaitAdview === {}", isadtime); }

void WaitAdview::StartPauseAds() {
  engine::log::info(kCh, "StartPauseAds");
  isadtime = true;
  // Calling this again during a countdown starts the two seconds afresh.
  addTime = 0;
}

void WaitAdview::update() {
  if (!isadtime) return;
  addTime += engine::Time::delta_time();
  if (addTime < 2.f) return;
  // Cleared before the request, so one countdown asks for one interstitial.
  isadtime = false;
  addTime = 0;
  // Asked for without a second readiness check: the stage root checked before the countdown.
  VideoAds* v = VideoAds::Instance();
  VideoAds::InterstitialShow();
  // Lets a single result through: OnInterstitial() clears it, and further results are ignored
  // until the next countdown has ended.
  listening_ = true;
  // The text must equal the name under which bind() registers OnInterstitial().
  v->AddInterstitialListener(this, "OnInterstitialResult");
  obj().set_active(false);
}

void WaitAdview::OnInterstitial(const std::string& result) {
  if (!listening_) return;
  listening_ = false;
  engine::log::info(kCh, "INTERSTITIAL_RESULT === {}", result);
  // A result other than these two is only logged, but it still uses up the one that was awaited.
  if (result == "FAILED") {
    engine::log::info(kCh, "Interstitial動画再生できません。");
  } else if (result == "CLOSE") {
    engine::log::info(kCh, "Interstitial動画再生 Close。");
    Utilitie::FireLog("InterstitiailCall");
  }
}

// A result delivered after this point is ignored.
void WaitAdview::on_destroy() { listening_ = false; }

void WaitAdview::bind(engine::Binder<WaitAdview>& b) {
  b.method<&WaitAdview::StartPauseAds>("StartPauseAds")
      .method<&WaitAdview::OnInterstitial>("OnInterstitialResult")
      .property<&WaitAdview::isadtime>("isadtime");
}

}  // namespace game
