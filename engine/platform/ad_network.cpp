/*
 * Simulates an ad network inside the process: loads, shows and view changes are tasks on one
 * worker thread, which draws fill and failures from the settings and answers through one listener
 * per format. Listener callbacks run on that worker thread, while presenters are called through
 * the main-thread queue. For a full-screen ad the presenter's side then reports countdown, click
 * and close with the id it was given. mutex_ guards the shared state and is released before a
 * callback runs, so callbacks can call back into the network. Loads and shows fail until
 * initialize() has taken effect.
 */
#include "engine/platform/ad_network.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <new>
#include <sstream>

namespace engine {

namespace {
// Raised by reset(): presentations posted to the main thread before it are dropped there.
std::atomic<uint64_t> g_generation{0};
}  // namespace

// The text goes into log messages and also forms the first half of the ready_ keys, so it has to
// differ between formats.
const char* ad_format_name(AdFormat f) {
  switch (f) {
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Banner: return "banner";
    case AdFormat::MRec: return "rectangle banner";
  }
  return "?";
}

AdNetwork& AdNetwork::instance() {
  // The main-thread queue must outlive the network's thread, which posts to it.
  MainThreadQueue::instance();
  static AdNetwork n;
  return n;
}

AdNetwork::AdNetwork() {
  rng_.seed(settings_.seed);
  // Started in the constructor body, when the members that run() uses exist and the generator is
  // seeded.
  thread_ = std::thread([this] { run(); });
}

AdNetwork::~AdNetwork() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing stop_ and starting to
    // wait.
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Tasks still queued never run, but post() counted each as started; this balances the count.
  for (size_t i = 0; i < tasks_.size(); ++i) MainThreadQueue::instance().work_finished();
}

// Rewarded with unit "abc" gives "rewarded/abc", so the same unit under two formats is tracked
// separately.
std::string AdNetwork::key(AdFormat f, const std::string& unit) { return std::string(ad_format_name(f)) + "/" + unit; }

// Reseeding makes the same seed give the same sequence of draws again. Tasks already queued keep
// the delay they were posted with, but read their chances from the new settings when they run.
void AdNetwork::configure(const Settings& s) {
  std::lock_guard lock(mutex_);
  settings_ = s;
  rng_.seed(s.seed);
}

AdNetwork::Settings AdNetwork::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// Applies a settings file as a whole or not at all: values go into a copy that reaches configure()
// only after every key has passed. Keys absent from the file keep their current values. A missing
// file returns false without a log entry.
bool AdNetwork::load_settings_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::exception& e) {  // parse errors, and numbers out of range
    log::error("ads", "{}: not valid JSON ({}); the ad network keeps its settings", file.string(), e.what());
    return false;
  }
  if (!j.is_object()) {
    log::error("ads", "{}: expected a JSON object of settings; the ad network keeps its settings", file.string());
    return false;
  }
  Settings s = settings();
  auto bad = [&](const std::string& k, const char* what) {
    log::error("ads", "{}: \"{}\" {}; the ad network keeps its settings", file.string(), k, what);
    return false;
  };
  for (auto& [k, v] : j.items()) {
    if (k == "fill" || k == "failure_rate" || k == "banner_fill" || k == "banner_failure_rate") {
      // The type test comes first because get<double>() throws on a non-number, and this loop is
      // outside the try block above.
      if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1) return bad(k, "must be a number from 0 to 1");
      (k == "fill" ? s.fill : k == "failure_rate" ? s.failure_rate : k == "banner_fill" ? s.banner_fill : s.banner_failure_rate) =
          v.get<double>();
    } else if (k == "load_delay" || k == "banner_load_delay") {
      if (!v.is_number() || v.get<double>() < 0) return bad(k, "must be a number of seconds, 0 or more");
      (k == "load_delay" ? s.load_delay : s.banner_load_delay) = v.get<float>();
    } else if (k == "rewarded_seconds" || k == "interstitial_seconds") {
      if (!v.is_number() || v.get<double>() <= 0) return bad(k, "must be a number of seconds above 0");
      (k == "rewarded_seconds" ? s.rewarded_seconds : s.interstitial_seconds) = v.get<float>();
    } else if (k == "reward_after_close") {
      if (!v.is_boolean()) return bad(k, "must be true or false");
      s.reward_after_close = v.get<bool>();
    } else if (k == "seed") {
      // Accepts only non-negative integers: -1 and 1.5 are both refused.
      if (!v.is_number_unsigned()) return bad(k, "must be a whole number, 0 or more");
      s.seed = v.get<uint32_t>();
    } else {
      return bad(k, "is not a setting (fill, load_delay, failure_rate, rewarded_seconds, interstitial_seconds, "
                    "reward_after_close, banner_fill, banner_load_delay, banner_failure_rate, seed)");
    }
  }
  configure(s);
  log::info("ads", "ad network settings from {}: fill {}, load delay {} s, failure rate {}", file.string(), s.fill,
            s.load_delay, s.failure_rate);
  return true;
}

bool AdNetwork::valid_sdk_key(const std::string& k) {
  if (k.size() != 86) return false;
  return std::all_of(k.begin(), k.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// With a malformed key the callback is never called. Otherwise it runs on the worker thread. A
// load() made right after this call already finds the network initialised, because its task is
// queued behind this one.
void AdNetwork::initialize(const std::string& sdk_key, std::function<void()> on_initialized) {
  if (!valid_sdk_key(sdk_key)) {
    log::error("ads", "ad network: the SDK key is not valid ({} characters; 86 letters, digits, '-' or '_' expected); "
                      "ads stay off",
               sdk_key.size());
    return;
  }
  post([this, cb = std::move(on_initialized)] {
    {
      // The lock ends before cb runs: cb may call load() or show(), which take the same
      // non-recursive mutex.
      std::lock_guard lock(mutex_);
      initialized_ = true;
    }
    log::info("ads", "ad network: initialised");
    if (cb) cb();
  });
}

bool AdNetwork::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

void AdNetwork::set_listener(AdFormat f, AdListener l) {
  std::lock_guard lock(mutex_);
  listeners_[f] = std::move(l);
}

// Returns a copy so that the caller can invoke it without holding mutex_. With no listener set the
// copy has empty functions, which is why callers test each one before calling it.
AdListener AdNetwork::listener(AdFormat f) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(f);
  return it == listeners_.end() ? AdListener{} : it->second;
}

// The caller must hold mutex_, since rng_ is shared. Chances of 0 or less and 1 or more are
// decided without drawing, so they do not advance the random sequence. A chance of 0.3 succeeds
// for draws in [0, 0.3).
bool AdNetwork::roll(double chance) {
  if (chance >= 1) return true;
  if (chance <= 0) return false;
  return std::uniform_real_distribution<double>(0, 1)(rng_) < chance;
}

void AdNetwork::load(AdFormat f, const std::string& unit) {
  float delay;
  {
    std::lock_guard lock(mutex_);
    // Counts requests at the moment of the call, including those that fail later.
    ++loads_[f];
    delay = settings_.load_delay;
  }
  post(
      [this, f, unit] {
        int code = 0;
        {
          std::lock_guard lock(mutex_);
          // The order decides which code is reported: an uninitialised network wins over an empty
          // unit, and a draw is made only for a request that could succeed. Loading a unit that is
          // already ready leaves one ready ad, not two.
          if (!initialized_) code = ad_error::kNotInitialized;
          else if (unit.empty()) code = ad_error::kBadUnitId;
          else if (!roll(settings_.fill)) code = ad_error::kNoFill;
          else ready_[key(f, unit)] = 1;
        }
        AdListener l = listener(f);
        if (code == 0) {
          if (l.loaded) l.loaded(unit);
        } else if (l.load_failed) {
          l.load_failed(unit, code);
        }
      },
      delay);
}

bool AdNetwork::is_ready(AdFormat f, const std::string& unit) const {
  std::lock_guard lock(mutex_);
  return initialized_ && ready_.count(key(f, unit)) > 0;
}

// Takes the ready ad before the later checks, so an attempt that fails for want of a presenter or
// by the failure draw still uses it up, and the unit must be loaded again.
void AdNetwork::show(AdFormat f, const std::string& unit) {
  post([this, f, unit] {
    int code = 0;
    AdPresentation p;
    Presenter presenter;
    {
      std::lock_guard lock(mutex_);
      if (!initialized_) {
        code = ad_error::kNotInitialized;
      } else if (!ready_.erase(key(f, unit))) {
        code = ad_error::kNotReady;
      } else if (!presenter_) {
        code = ad_error::kNoPresenter;
      } else if (roll(settings_.failure_rate)) {
        code = ad_error::kDisplayFailed;
      } else {
        p.id = next_show_++;
        p.format = f;
        p.unit = unit;
        p.countdown = f == AdFormat::Rewarded ? settings_.rewarded_seconds : settings_.interstitial_seconds;
        // Recorded before the presenter is called, so the report_ methods find the id even when
        // they are called from inside the presenter.
        showing_[p.id] = {f, unit, false};
        presenter = presenter_;
      }
    }
    if (code != 0) {
      log::info("ads", "ad network: the {} ad of {} could not be shown (code {})", ad_format_name(f), unit, code);
      AdListener l = listener(f);
      if (l.display_failed) l.display_failed(unit, code);
      return;
    }
    // Remembered here and compared on the main thread: a reset() between the two changes the
    // number, and the stale presentation is dropped.
    const uint64_t gen = g_generation.load();
    post_to_main([this, presenter, p, gen] {
      if (gen != g_generation.load()) return;  // the network was reset meanwhile
      presenter(p);
      // Posted only once the presenter has returned, which also takes the listener call back to
      // the worker thread.
      post([this, f = p.format, unit = p.unit] {
        AdListener l = listener(f);
        if (l.displayed) l.displayed(unit);
      });
    });
  });
}

// ---------------------------------------------------------------- view ads
void AdNetwork::create_banner(AdFormat f, const std::string& unit) {
  float delay;
  uint64_t seq;
  {
    std::lock_guard lock(mutex_);
    ++loads_[f];
    // There is one view per format. The wanted and adaptive flags are left as they are, so a
    // show_banner() made before creation takes effect when the load succeeds.
    View& v = views_[f];
    v.unit = unit;
    v.created = true;
    v.loaded = false;
    // Identifies the latest creation. If two follow each other with numbers 1 and 2, the first
    // task finds 2 in the view and ends without calling the listener, so only the second reports a
    // result.
    seq = ++v.load_seq;
    delay = settings_.banner_load_delay;
  }
  post(
      [this, f, unit, seq] {
        int code = 0;
        {
          std::lock_guard lock(mutex_);
          View& v = views_[f];
          if (v.load_seq != seq) return;  // created again meanwhile
          if (!initialized_) code = ad_error::kNotInitialized;
          else if (unit.empty()) code = ad_error::kBadUnitId;
          else if (!roll(settings_.banner_fill)) code = ad_error::kNoFill;
          else v.loaded = true;
        }
        AdListener l = listener(f);
        if (code == 0) {
          if (l.loaded) l.loaded(unit);
          // Comes after the loaded callback, so displayed follows loaded, and a hide_banner() made
          // inside that callback still keeps the view off the screen.
          refresh_view(f);
        } else if (l.load_failed) {
          l.load_failed(unit, code);
        }
      },
      delay);
}

void AdNetwork::set_banner_extra_parameter(AdFormat f, const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  // Other parameter names are ignored, and any value except the exact text "true" switches the
  // adaptive flag off.
  if (key == "adaptive_banner") views_[f].adaptive = value == "true";
}

void AdNetwork::show_banner(AdFormat f) {
  {
    std::lock_guard lock(mutex_);
    // Only the wish is stored here; the worker acts on its latest value. If a show and a hide both
    // arrive before the worker gets to them, both refreshes see wanted as false and a hidden view
    // stays hidden.
    views_[f].wanted = true;
  }
  post([this, f] { refresh_view(f); });
}

void AdNetwork::hide_banner(AdFormat f) {
  {
    std::lock_guard lock(mutex_);
    views_[f].wanted = false;
  }
  post([this, f] { refresh_view(f); });
}

// Brings visible in line with what is asked for and possible. It acts only on a difference, so
// extra calls do no harm. It runs as part of worker tasks, after a load, a show or a hide.
void AdNetwork::refresh_view(AdFormat f) {
  BannerPresentation p;
  BannerPresenter presenter;
  bool failed = false, changed = false;
  {
    std::lock_guard lock(mutex_);
    View& v = views_[f];
    const bool show = v.wanted && v.loaded && initialized_;
    if (show && !v.visible) {
      if (!banner_presenter_) {
        failed = true;
      } else if (roll(settings_.banner_failure_rate)) {
        failed = true;
      } else {
        v.visible = true;
        changed = true;
      }
      if (failed) v.wanted = false;  // asked again by the next show
    } else if (!show && v.visible) {
      v.visible = false;
      changed = true;
    }
    // Copied under the lock so that the presenter and the listener below work from one consistent
    // state.
    p = {f, v.unit, v.visible, v.adaptive};
    presenter = banner_presenter_;
  }
  AdListener l = listener(f);
  if (failed) {
    log::info("ads", "ad network: the {} could not be shown", ad_format_name(f));
    // The copied presenter tells the two failure causes apart: empty means none was set, otherwise
    // the failure draw decided.
    if (l.display_failed) l.display_failed(p.unit, presenter ? ad_error::kDisplayFailed : ad_error::kNoPresenter);
    return;
  }
  if (!changed) return;
  if (presenter) {
    const uint64_t gen = g_generation.load();
    // The view's look is read as it reaches the screen: an extra parameter set after creation
    // (the adaptive banner switched off) holds even when the load beat it to the worker thread.
    post_to_main([this, presenter, p, gen]() mutable {
      if (gen != g_generation.load()) return;
      {
        std::lock_guard lock(mutex_);
        p.adaptive = views_[p.format].adaptive;
      }
      presenter(p);
    });
  }
  if (p.visible && l.displayed) l.displayed(p.unit);
}

bool AdNetwork::banner_loaded(AdFormat f) const {
  std::lock_guard lock(mutex_);
  auto it = views_.find(f);
  return it != views_.end() && it->second.loaded;
}

bool AdNetwork::banner_visible(AdFormat f) const {
  std::lock_guard lock(mutex_);
  // Uses find() because operator[] would add an empty view and is not available in a const method.
  auto it = views_.find(f);
  return it != views_.end() && it->second.visible;
}

void AdNetwork::set_banner_presenter(BannerPresenter p) {
  std::lock_guard lock(mutex_);
  banner_presenter_ = std::move(p);
}

void AdNetwork::set_presenter(Presenter p) {
  std::lock_guard lock(mutex_);
  presenter_ = std::move(p);
}

bool AdNetwork::has_presenter() const {
  std::lock_guard lock(mutex_);
  return bool(presenter_);
}

// Marks the countdown of a showing ad as finished. The flag lets a repeated report return early,
// so the reward is sent at most once from here. The entry stays in showing_ because
// report_closed() needs the flag.
void AdNetwork::report_countdown_done(int id) {
  AdFormat f;
  std::string unit;
  bool later;
  {
    std::lock_guard lock(mutex_);
    auto it = showing_.find(id);
    if (it == showing_.end() || it->second.countdown_done) return;
    it->second.countdown_done = true;
    f = it->second.format;
    unit = it->second.unit;
    later = settings_.reward_after_close;
  }
  // With reward_after_close set, report_closed() sends the reward instead.
  if (f != AdFormat::Rewarded || later) return;
  post([this, unit] {
    AdListener l = listener(AdFormat::Rewarded);
    if (l.reward_received) l.reward_received(unit);
  });
}

void AdNetwork::report_clicked(int id) {
  AdFormat f;
  std::string unit;
  {
    std::lock_guard lock(mutex_);
    auto it = showing_.find(id);
    if (it == showing_.end()) return;
    f = it->second.format;
    unit = it->second.unit;
  }
  post([this, f, unit] {
    AdListener l = listener(f);
    if (l.clicked) l.clicked(unit);
  });
}

// Ends a presentation. Removing the entry makes a second close, or a late click or countdown
// report for the same id, do nothing.
void AdNetwork::report_closed(int id) {
  AdFormat f;
  std::string unit;
  bool rewarded;
  bool reward_now;
  {
    std::lock_guard lock(mutex_);
    auto it = showing_.find(id);
    if (it == showing_.end()) return;
    f = it->second.format;
    unit = it->second.unit;
    // An ad closed before its countdown finished counts as not rewarded, and hidden receives
    // false.
    rewarded = f == AdFormat::Rewarded && it->second.countdown_done;
    reward_now = rewarded && settings_.reward_after_close;
    showing_.erase(it);
  }
  post([this, f, unit, rewarded, reward_now] {
    AdListener l = listener(f);
    // Hidden comes first, then the reward if it was held back. With reward_after_close off, a
    // finished rewarded ad gets its reward at the countdown and only hidden(unit, true) here.
    if (l.hidden) l.hidden(unit, rewarded);
    if (reward_now && l.reward_received) l.reward_received(unit);
  });
}

int AdNetwork::showing() const {
  std::lock_guard lock(mutex_);
  return int(showing_.size());
}

int AdNetwork::loads_started(AdFormat f) const {
  std::lock_guard lock(mutex_);
  auto it = loads_.find(f);
  return it == loads_.end() ? 0 : it->second;
}

void AdNetwork::post(std::function<void()> fn, float delay_seconds) {
  {
    std::lock_guard lock(mutex_);
    auto due = now();
    // A negative or non-finite delay counts as none; converting infinity to clock ticks would be
    // undefined.
    if (delay_seconds > 0 && std::isfinite(delay_seconds))
      due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay_seconds));
    // Queued and counted under one lock, so the worker cannot finish the task before it has been
    // counted as started. The sequence number keeps tasks with equal due times in posting order.
    tasks_.push_back({due, seq_++, generation_, std::move(fn)});
    // Counted as outstanding work until it has run (or was dropped): a headless run waits for it.
    MainThreadQueue::instance().work_started();
  }
  cv_.notify_all();
}

// Worker loop: holds mutex_ except while waiting or running a task, and looks at the whole state
// afresh after each wake-up, so spurious wake-ups are harmless.
void AdNetwork::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Tested before the queue, so shutting down does not run the tasks that are left.
    if (stop_) return;
    if (tasks_.empty()) {
      cv_.wait(lock);
      continue;
    }
    auto next = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (const auto t = now(); next->due > t) {
      if (hurry_) {
        // Moves the network's time forward instead of sleeping: for a task due in 5 s, skipped_
        // grows by 5 s and the task runs at once. Due times include the skipped time, so it is
        // subtracted below to wait on the real clock.
        skipped_ += next->due - t;
      } else {
        // A copy: the wait lets other threads post, which may move the tasks.
        const auto due = next->due - skipped_;
        cv_.wait_until(lock, due);
        continue;  // the earliest task may have changed meanwhile
      }
    }
    // Moved out and erased before unlocking, since a post() from another thread may reallocate the
    // vector.
    Task t = std::move(*next);
    tasks_.erase(next);
    if (t.generation != generation_) {
      MainThreadQueue::instance().work_finished();
      continue;
    }
    // Set in the same locked stretch that removed the task, so wait_idle() and reset() cannot see
    // an empty queue while a task is about to run.
    running_task_ = true;
    lock.unlock();
    try {
      t.fn();
    } catch (const std::exception& e) {
      log::error("ads", "ad network: a callback failed: {}", e.what());
    } catch (...) {
      log::error("ads", "ad network: a callback failed");
    }
    // Counted off after the callback, so follow-up tasks it posted are already counted and the
    // total does not drop to zero in the middle of a chain.
    MainThreadQueue::instance().work_finished();
    lock.lock();
    running_task_ = false;
    idle_cv_.notify_all();
  }
}

void AdNetwork::hurry(bool on) {
  {
    std::lock_guard lock(mutex_);
    hurry_ = on;
  }
  // Wakes a worker that is sleeping until a due time, so that it sees the new mode at once.
  cv_.notify_all();
}

// Returns false if tasks remain at the timeout. Called from a task it could not succeed, since
// that task itself counts as running.
bool AdNetwork::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_cv_.wait_for(lock, timeout, [this] { return tasks_.empty() && !running_task_; });
}

// For the child process after a fork, where only the forking thread exists. Queued tasks are kept
// for the new worker.
void AdNetwork::restart_after_fork() {
  // The copies of the parent's thread handle and locks belong to no thread here: they are
  // replaced, not destroyed (destroying a handle that looks joinable would end the process).
  new (&mutex_) std::mutex;
  new (&cv_) std::condition_variable;
  new (&idle_cv_) std::condition_variable;
  // A task that was running in the parent has no thread to finish it here; leaving this true would
  // make reset() wait forever.
  running_task_ = false;
  hurry_ = false;
  // Started last, because the new worker locks the mutex and uses the condition variables straight
  // away.
  new (&thread_) std::thread([this] { run(); });
}

// Returns to the initial state, waiting without a time limit for a running callback. It must
// therefore not be called from a task on the worker thread, which would wait for itself.
void AdNetwork::reset() {
  std::unique_lock lock(mutex_);
  ++generation_;
  // The atomic twin of generation_, which main-thread closures can compare without taking mutex_.
  g_generation.fetch_add(1);
  for (size_t i = 0; i < tasks_.size(); ++i) MainThreadQueue::instance().work_finished();
  tasks_.clear();
  // A callback running right now finishes first, so that nothing of the old state runs later.
  idle_cv_.wait(lock, [this] { return !running_task_; });
  // Cleared only after the wait, which releases the lock and lets the last callback use the state.
  settings_ = Settings{};
  rng_.seed(settings_.seed);
  initialized_ = false;
  listeners_.clear();
  ready_.clear();
  loads_.clear();
  presenter_ = nullptr;
  showing_.clear();
  next_show_ = 1;
  views_.clear();
  banner_presenter_ = nullptr;
}

}  // namespace engine
