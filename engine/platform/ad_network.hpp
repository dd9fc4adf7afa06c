#pragma once
// The simulated ad-mediation SDK: the operations and callbacks of a phone's ad SDK (initialise
// with a key; load, ready query and show for rewarded and interstitial ad units) without a
// network. Its fill, load delay and display failure rate are settings, so tests and
// development runs can drive every outcome: a filled or unfilled load, an ad that fails to
// show, an ad watched to the end or closed early.
//
// Threads: like a real SDK, the network works on a thread of its own and calls every listener
// callback and the initialisation callback there. Receivers must not touch the scene from a
// callback: they hand the work to the main thread (engine::post_to_main). The operations
// themselves may be called from any thread.
//
// Showing: the network does not draw. A shown ad is presented by the presenter that the game's
// ads layer installs; the network posts the presentation to the main thread, where the presenter
// puts up a full-screen placeholder with a countdown and a close button and reports back
// (countdown over, clicked, closed). A rewarded ad grants its reward when its countdown is
// over; closing it before that reports the close without the reward. Without a presenter a
// show fails to display.
//
// View ads (a banner and a rectangle banner at the bottom centre of the screen): created once
// per ad unit, then shown and hidden. A creation loads the view after the banner load delay
// (found by the banner fill rate, else `load_failed`); a shown view appears once it is loaded,
// or fails to display by the banner failure rate. What is visible is handed to the banner
// presenter on the main thread (the game draws a placeholder where the view would be).
//
// Randomness (fill, failures) comes from a seeded generator, so runs are repeatable.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class AdFormat { Rewarded = 0, Interstitial = 1, Banner = 2, MRec = 3 };
const char* ad_format_name(AdFormat f);

// Error codes passed to the failure callbacks.
namespace ad_error {
inline constexpr int kNoFill = 204;              // the load found no ad to fill the unit
inline constexpr int kNotInitialized = -5601;    // load or show before a successful initialise
inline constexpr int kNotReady = -5602;          // show without a loaded ad for the unit
inline constexpr int kDisplayFailed = -5603;     // the ad could not be shown (failure rate)
inline constexpr int kNoPresenter = -5604;       // nothing in the game can put the ad on screen
inline constexpr int kBadUnitId = -5605;         // an empty ad unit id
}  // namespace ad_error

// Callbacks of one ad format; each is optional. Called on the network's thread.
struct AdListener {
  std::function<void(const std::string& unit)> loaded;
  std::function<void(const std::string& unit, int code)> load_failed;
  std::function<void(const std::string& unit, int code)> display_failed;
  std::function<void(const std::string& unit)> displayed;
  std::function<void(const std::string& unit)> clicked;
  // The ad was closed; `rewarded` tells whether a rewarded ad granted its reward before.
  std::function<void(const std::string& unit, bool rewarded)> hidden;
  std::function<void(const std::string& unit)> reward_received;  // rewarded ads only
};

// A view ad's state for the banner presenter: whether it is to be seen now.
struct BannerPresentation {
  AdFormat format = AdFormat::Banner;  // Banner or MRec
  std::string unit;
  bool visible = false;
  bool adaptive = true;  // the "adaptive_banner" extra parameter
};

// What the presenter is asked to put on screen.
struct AdPresentation {
  int id = 0;  // quoted back in the reports
  AdFormat format = AdFormat::Rewarded;
  std::string unit;
  float countdown = 5.f;  // seconds before a rewarded ad grants its reward / an interstitial may close
};

class AdNetwork {
 public:
  struct Settings {
    double fill = 1.0;              // chance (0..1) that a load finds an ad
    float load_delay = 0.5f;        // seconds a load takes, on the network's thread
    double failure_rate = 0.0;      // chance (0..1) that a loaded ad fails to display
    float rewarded_seconds = 5.f;   // countdown of a rewarded ad
    float interstitial_seconds = 3.f;  // countdown of an interstitial
    // Some networks grant a watched rewarded ad its reward only after the close: then the close
    // is reported first and the reward right after it.
    bool reward_after_close = false;
    // The view ads (banner and rectangle banner) have their own fill, delay and failure rate.
    double banner_fill = 1.0;
    float banner_load_delay = 0.5f;
    double banner_failure_rate = 0.0;
    uint32_t seed = 1;              // of the generator behind fill and failures
  };
  using Presenter = std::function<void(const AdPresentation&)>;  // runs on the main thread
  using BannerPresenter = std::function<void(const BannerPresentation&)>;  // main thread

  static AdNetwork& instance();
  AdNetwork();
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Settings apply to the loads and shows that start after the call (the generator restarts
  // from the seed).
  void configure(const Settings& s);
  Settings settings() const;
  // Reads settings from a JSON object file ({"fill": 0.5, "load_delay": 0, ...}; every key
  // optional). A missing file changes nothing and returns false quietly; a malformed file or a
  // value out of range is reported with the file and the key and changes nothing.
  bool load_settings_file(const std::filesystem::path& file);

  // The SDK key: 86 letters, digits, "-" or "_". A bad key is reported (without the key) and
  // the network stays uninitialised. `on_initialized` runs on the network's thread.
  void initialize(const std::string& sdk_key, std::function<void()> on_initialized = {});
  bool initialized() const;
  static bool valid_sdk_key(const std::string& key);

  // One listener per format (a later call replaces it; an empty listener clears it).
  void set_listener(AdFormat f, AdListener l);

  // Loads an ad for the unit; the result comes as `loaded` or `load_failed` after the load delay.
  void load(AdFormat f, const std::string& unit);
  // Whether an ad is loaded and not yet shown for the unit.
  bool is_ready(AdFormat f, const std::string& unit) const;
  // Shows the loaded ad: `displayed` once the presenter has it, then the reports; without an ad
  // (or by the failure rate, or without a presenter) `display_failed` instead.
  void show(AdFormat f, const std::string& unit);

  // View ads (format Banner or MRec; one unit each, placed at the bottom centre). A creation
  // (again) loads the view; `loaded` / `load_failed` of the format's listener report it.
  void create_banner(AdFormat f, const std::string& unit);
  // Extra parameters of a view ("adaptive_banner": "true" / "false").
  void set_banner_extra_parameter(AdFormat f, const std::string& key, const std::string& value);
  // Wanted on screen or not. Showing a view that is still loading shows it once it has loaded;
  // a shown view may fail to display (`display_failed`), else `displayed` is reported.
  void show_banner(AdFormat f);
  void hide_banner(AdFormat f);
  // Whether the view is loaded / on screen now (as last handed to the presenter).
  bool banner_loaded(AdFormat f) const;
  bool banner_visible(AdFormat f) const;
  void set_banner_presenter(BannerPresenter p);

  void set_presenter(Presenter p);
  bool has_presenter() const;
  // Reports from the presenter (main thread), by presentation id. Unknown ids are ignored.
  void report_countdown_done(int id);
  void report_clicked(int id);
  void report_closed(int id);
  // Presentations on screen (shown and not closed).
  int showing() const;

  // Tests and tools: blocks until no work is queued or running on the network's thread, or the
  // timeout passes (false then). Delayed loads count as queued work.
  bool wait_idle(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // While on, delays are not waited out in wall time: the network's own clock jumps ahead to the
  // next task that is due, so tasks still run in the order and at the spacing their delays give
  // them. A headless run turns it on while its frames stand still for outstanding work (game time
  // does not pass then, so the wall time of a load delay would only make the run slower).
  void hurry(bool on);
  // Loads started since the last reset, per format.
  int loads_started(AdFormat f) const;
  // In a process made by fork() (the stage explorer forks the game at each state): the
  // network's thread did not come along, so a new one takes its place, with its locks made anew
  // (the old thread may have held one at the fork). Call it first thing in the child, after
  // wait_idle() in the parent.
  void restart_after_fork();
  // Forgets every ad, listener, presenter and presentation; back to the default settings and
  // uninitialised. Work already queued is dropped.
  void reset();

 private:
  struct Task {
    std::chrono::steady_clock::time_point due;
    uint64_t seq = 0;
    uint64_t generation = 0;
    std::function<void()> fn;
  };
  struct Showing {
    AdFormat format;
    std::string unit;
    bool countdown_done = false;
  };
  void post(std::function<void()> fn, float delay_seconds = 0.f);
  void run();
  // The network's clock: the system's steady clock plus the time skipped while hurried (mutex_ held).
  std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now() + skipped_; }
  bool roll(double chance);  // with mutex_ held
  AdListener listener(AdFormat f) const;
  static std::string key(AdFormat f, const std::string& unit);
  struct View {
    std::string unit;
    bool created = false, loaded = false, wanted = false, visible = false, adaptive = true;
    uint64_t load_seq = 0;  // a later creation supersedes an earlier load
  };
  // Works out what the view should look like and tells the presenter (network thread).
  void refresh_view(AdFormat f);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_cv_;
  std::vector<Task> tasks_;
  bool running_task_ = false;
  bool stop_ = false;
  bool hurry_ = false;
  std::chrono::steady_clock::duration skipped_{};
  uint64_t seq_ = 0;
  uint64_t generation_ = 0;

  Settings settings_;
  std::mt19937 rng_{1};
  bool initialized_ = false;
  std::map<AdFormat, AdListener> listeners_;
  std::map<std::string, int> ready_;  // loaded ads by format and unit
  std::map<AdFormat, int> loads_;
  Presenter presenter_;
  std::map<int, Showing> showing_;
  std::map<AdFormat, View> views_;
  BannerPresenter banner_presenter_;
  int next_show_ = 1;

  std::thread thread_;
};

}  // namespace engine
