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

enum class AdFormat { Rewarded = 0, Interstitial = 1 };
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
    uint32_t seed = 1;              // of the generator behind fill and failures
  };
  using Presenter = std::function<void(const AdPresentation&)>;  // runs on the main thread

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
  // Loads started since the last reset, per format.
  int loads_started(AdFormat f) const;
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
  bool roll(double chance);  // with mutex_ held
  AdListener listener(AdFormat f) const;
  static std::string key(AdFormat f, const std::string& unit);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_cv_;
  std::vector<Task> tasks_;
  bool running_task_ = false;
  bool stop_ = false;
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
  int next_show_ = 1;

  std::thread thread_;
};

}  // namespace engine
