#include "game/ads/settings_transport.hpp"

#include "engine/core/main_thread.hpp"
#include "engine/platform/http.hpp"
#include "game/data/app_settings.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace game {

namespace {
// Workers of the settings requests; finished ones are joined at the next request, the rest when
// the program ends, so none outlives what it posts to.
struct Workers {
  struct W {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex;
  std::vector<W> threads;
  std::atomic<bool> cancel{false};  // the program ends: running requests stop at once
  ~Workers() {
    cancel = true;
    std::lock_guard lock(mutex);
    for (auto& w : threads)
      if (w.thread.joinable()) w.thread.join();
  }
};
Workers& workers() {
  engine::MainThreadQueue::instance();  // outlives the workers
  static Workers w;
  return w;
}

SettingsReply fetch(const std::string& url, const std::atomic<bool>* cancel) {
  engine::http::Request req;
  req.url = url;
  // One attempt per round (the start-up asks again 10 seconds later), bounded as a whole.
  req.retry.max_attempts = 1;
  req.limits.max_body_bytes = kInitDataMaxBytes * 4;  // what is over kInitDataMaxBytes is refused after
  req.limits.max_compressed_bytes = kInitDataMaxBytes * 4;
  req.limits.connect_timeout = std::chrono::milliseconds(2000);
  req.limits.attempt_timeout = kSettingsRequestBound;
  req.limits.low_speed_time = std::chrono::seconds(2);
  req.deadline = engine::http::Clock::now() + kSettingsRequestBound;
  req.user_agent = "minamozaka/" + std::string(AppSettings::VERSION);
  const engine::http::Response r = engine::http::get_blocking(req, cancel);
  SettingsReply out;
  out.ok = r.ok;
  out.status = r.status;
  out.body = r.body;
  out.error = r.error;
  return out;
}
}  // namespace

SettingsTransport default_settings_transport() {
  return [](const std::string& url, std::function<void(const SettingsReply&)> done) {
    auto& w = workers();
    std::lock_guard lock(w.mutex);
    std::erase_if(w.threads, [](Workers::W& t) {
      if (!t.done->load()) return false;
      t.thread.join();
      return true;
    });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const std::atomic<bool>* cancel = &w.cancel;
    w.threads.push_back({std::thread([url, done = std::move(done), finished, cancel] {
                           done(fetch(url, cancel));
                           finished->store(true);
                         }),
                         finished});
  };
}

}  // namespace game
