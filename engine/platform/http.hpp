#pragma once
// HTTP GET for the game's outside services (the spreadsheet export, the settings server, the
// in-house ads page), over libcurl on worker threads; results are delivered on the main thread.
//
// Every request is bounded, whatever the server does:
// - the body (after decompression) and the bytes on the wire (before it) are both capped, so an
//   endless body or a compressed bomb ends with an error instead of eating memory;
// - a connect timeout, a low-speed limit (a server that drips is dropped) and a time limit per
//   attempt; retries of failures that may pass (network errors, 5xx, 408, 429) with a doubling
//   back-off; and an optional deadline for the whole request, retries included, after which it
//   fails at once;
// - only http and https, also on redirects (never file:, ftp:, ...), and a redirect limit.
// A leading UTF-8 BOM of a successful body is dropped.
//
// Client::get runs a request on a worker thread and posts its result to the main thread
// (engine::post_to_main); destroying the client cancels and joins its workers and drops results
// not yet delivered. get_blocking does the same on the calling thread (tools, tests, workers).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine::http {

using Clock = std::chrono::steady_clock;

struct Limits {
  size_t max_body_bytes = 4 * 1024 * 1024;        // after decompression
  size_t max_compressed_bytes = 4 * 1024 * 1024;  // as received
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds attempt_timeout{10000};  // one attempt, start to end
  long low_speed_bytes_per_second = 512;             // slower than this ...
  std::chrono::seconds low_speed_time{4};            // ... for this long: dropped
  long max_redirects = 5;
};

struct Retry {
  int max_attempts = 3;  // the first try included
  std::chrono::milliseconds first_delay{500};
  std::chrono::milliseconds max_delay{4000};
};

struct Request {
  std::string url;
  Limits limits;
  Retry retry;
  // The whole request, retries included, ends by then (none: only the limits bound it).
  std::optional<Clock::time_point> deadline;
  std::string user_agent;
};

struct Response {
  bool ok = false;
  long status = 0;       // HTTP status (0 when none arrived)
  std::string body;      // the body of a successful answer
  std::string error;     // why it failed, for a log line
  bool retryable = false;
  int attempts = 0;
};

// Host part of an address, for log lines that must not carry queries ("(no host)" when none).
std::string host_of(std::string_view url);

// One attempt, on the calling thread. `cancel` (may be null) aborts a running transfer.
Response get_once(const Request& request, const std::atomic<bool>* cancel = nullptr);

// Attempts with back-off, on the calling thread; `cancel_wait` returns true (stop) when it is
// asked to wait out a back-off delay and the request was cancelled meanwhile.
Response get_blocking(const Request& request, const std::atomic<bool>* cancel = nullptr,
                      const std::function<bool(std::chrono::milliseconds)>& cancel_wait = {});

class Client {
 public:
  using Callback = std::function<void(const Response&)>;

  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Runs the request on a worker; `on_done` is called on the main thread with the result, unless
  // the client is destroyed first.
  void get(Request request, Callback on_done);
  // Requests whose worker has not finished yet.
  size_t running() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> cancelled{false};
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reap_finished();

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::vector<Worker> workers_;
};

}  // namespace engine::http
