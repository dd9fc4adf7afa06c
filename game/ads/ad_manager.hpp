#pragma once
// The ad start-up of a run and the remote settings.
//
// AdManager (one scene-surviving instance, placed in the title scene): when the title opens for
// the first time in a run it covers the screen with the start-up background "AppInitBg", waits
// for the tracking-consent step (AppTracking), asks the maker's settings server for the remote
// settings (AppInit) with a bounded wait, decides on the in-house ads, starts the ad-mediation
// SDK (AdsInit) and fades the background away. Created in any other scene it only starts the
// SDK. The title is drawn from its first frame on: nothing here waits before it.
//
// The wait for the server is bounded: four checks about a second apart (maxcnt), and over at once
// when this round's request has failed (the host unset, unreachable, an error status, a bad
// answer), so the title is usable within a second or so when there is nothing to wait for. The
// request itself keeps being retried every 10 seconds (game time) until one answer is applied.
//
// AppInit: the request. Its answer (InitData) must be a JSON object whose members are all
// strings; anything else (HTML, truncated or malformed JSON, other types, an answer over 64 KiB)
// is treated as no answer, with the log line "データが不正", and never throws.
//
// WaitAdview: the overlay that plays the start-up interstitial 2 seconds after a stage opens.
//
// Main thread only. The request runs on a worker of the HTTP transport and is counted as work on
// another thread (engine::MainThreadQueue), so headless runs see its result at a fixed frame.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class AppTracking;

// ---------------------------------------------------------------- the server's answer
// The members of InitData as read; a number that is missing or does not parse stays empty.
struct InitData {
  bool apply = false;          // "apply" == "1": no banners, start-up interstitial or in-house ads
  bool tenjin = false;         // "tenjin" == "1": attribution allowed
  bool jisha_webview = false;  // "jisha_webview" == "1": in-house ads at start-up
  std::optional<float> pause_limit_secound, menu_limit_secound;
  std::optional<int> menu_limit_count, ads_kidou;
};
enum class InitDataRead {
  Ok,        // every member read
  Empty,     // no body
  NotJson,   // not a JSON object of strings (HTML, truncated, other types, too large): nothing read
  BadNumber  // the flags were read, a number member is missing or does not parse
};
// Reads an answer body. With BadNumber, `out` holds the flags and the numbers before the bad one.
InitDataRead read_init_data(std::string_view body, InitData& out);
inline constexpr size_t kInitDataMaxBytes = 64 * 1024;

// ---------------------------------------------------------------- the request
// How the request reaches the server: `get(url, done)` runs the GET on another thread and calls
// `done` once, from that thread, with the result (AppInit hands it to the main thread). Tests
// replace it; the game uses the engine's HTTP client.
struct SettingsReply {
  bool ok = false;  // a 2xx answer arrived
  long status = 0;
  std::string body;
  std::string error;
};
using SettingsTransport = std::function<void(const std::string& url, std::function<void(const SettingsReply&)> done)>;
void set_settings_transport(SettingsTransport t);  // empty: back to the default
// The whole of one request, retries included, ends within this (wall time).
inline constexpr std::chrono::milliseconds kSettingsRequestBound{4000};

// The name of the system language as the server expects it ("Japanese", "English", ...).
std::string system_language_name();
// "https://" + DOMAIN (or DOMAIN with its own scheme for a loopback development server) + the path
// and query keys; empty when DOMAIN is empty.
std::string settings_url(int installsend);
// "https://" + DOMAIN (or the loopback development server with its scheme), without a trailing
// "/"; empty when DOMAIN is empty. The in-house ads page lives under it too.
std::string server_base();
// The maker's server is a development server on this machine.
bool server_is_loopback();

class AppInit : public engine::Component {
 public:
  MZ_SCRIPT(AppInit, engine::Component);
  std::string url;
  bool isComplete = false;        // a valid answer has been applied
  bool isTenjin = false;          // the attribution flag of the answer
  bool is_jisha_webview = false;  // in-house ads at start-up
  // This round's request has ended without an applied answer (or there is no server to ask).
  bool roundFailed = false;
  int requests = 0;  // requests sent

  void awake() override;
  void on_destroy() override;
  static void bind(engine::Binder<AppInit>& b);

 private:
  void Request();
  void OnReply(const SettingsReply& r);
  void RetryLater();
  bool Apply(const std::string& body);
  struct Alive {
    AppInit* self = nullptr;
  };
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
};

// ---------------------------------------------------------------- the start-up
class AdManager : public engine::Component {
 public:
  MZ_SCRIPT(AdManager, engine::Component);
  static AdManager* Instance();

  engine::Object* AppInitBgObj = nullptr;
  AppTracking* apptracking = nullptr;
  engine::Component* jishaads = nullptr;  // in-house ads, when that script exists
  engine::Component* adbanner = nullptr;
  engine::Component* videoads = nullptr;
  bool isAppInit_complete = false;  // the server wait has been given up
  bool isWebviewComplete = false;   // the in-house ads step is over
  float TimeoutSec = 3.f;
  float addTime = 0;
  bool isadtime = false;  // the in-house ads time-out has fired
  int maxcnt = 2;
  int retrycnt = 0;
  bool isSdkInitialized = false;
  bool isBgRemoved = false;  // the start-up background has faded away

  void SetUp();
  void AdsInit();
  void GetJishaWebview();
  void ShowJishaWebview();
  void OptinWindowShow();
  AppInit* appinit() const { return appinit_; }

  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;
  static void bind(engine::Binder<AdManager>& b);

 private:
  engine::Routine ConsentWait();
  engine::Routine ServerWait();
  engine::Routine DestroyInitBg();
  engine::Routine WebCheck();
  engine::Routine OptinWait(engine::Component* tutorial, engine::Object* window);
  AppInit* appinit_ = nullptr;
  bool claimed_ = false;
  bool fading_ = false;
  struct Alive {
    AdManager* self = nullptr;
  };
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
};

// The start-up interstitial when a stage opens.
class WaitAdview : public engine::Component {
 public:
  MZ_SCRIPT(WaitAdview, engine::Component);
  bool isadtime = false;  // the countdown runs
  float addTime = 0;
  void StartPauseAds();
  void start() override;
  void update() override;
  void on_destroy() override;
  static void bind(engine::Binder<WaitAdview>& b);

 private:
  void OnInterstitial(const std::string& result);
  bool listening_ = false;
};

}  // namespace game
