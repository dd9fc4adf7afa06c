#include "engine/platform/http.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>

namespace engine::http {
namespace {

// libcurl, and the TLS, name and protocol libraries under it (about thirty of them), is loaded by
// the first request rather than with the program: a start that has not fetched anything yet does
// not pay for binding and relocating them before its first frame, nor keep their pages.
struct CurlLibrary {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  std::string error;  // why it could not be loaded
};

template <class F>
bool bind_symbol(void* lib, const char* name, F& f, std::string& error) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  if (!f && error.empty()) error = std::string("libcurl has no ") + name;
  return f != nullptr;
}

// The loaded library, started once; null with the reason when it cannot be had.
const CurlLibrary* curl_library(std::string* why = nullptr) {
  static const CurlLibrary lib = [] {
    CurlLibrary c;
    // The first request loads the library on a download thread, so the program may be ending
    // meanwhile. OpenSSL would register its clean-up with atexit while it starts; a clean-up
    // registered during exit runs at once, under the thread still starting it (a crash at quit).
    // Started first without that clean-up, it is simply left to the process's end.
    if (void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL)) {
      using Init = int (*)(uint64_t, const void*);
      constexpr uint64_t kNoAtExit = 0x00080000L;  // OPENSSL_INIT_NO_ATEXIT
      if (auto init = reinterpret_cast<Init>(dlsym(crypto, "OPENSSL_init_crypto"))) init(kNoAtExit, nullptr);
    }
    void* h = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
      if ((h = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!h) {
      const char* e = dlerror();
      c.error = std::string("libcurl cannot be loaded: ") + (e ? e : "not found");
      return c;
    }
    bool ok = bind_symbol(h, "curl_global_init", c.global_init, c.error);
    ok = bind_symbol(h, "curl_easy_init", c.easy_init, c.error) && ok;
    ok = bind_symbol(h, "curl_easy_setopt", c.easy_setopt, c.error) && ok;
    ok = bind_symbol(h, "curl_easy_perform", c.easy_perform, c.error) && ok;
    ok = bind_symbol(h, "curl_easy_getinfo", c.easy_getinfo, c.error) && ok;
    ok = bind_symbol(h, "curl_easy_cleanup", c.easy_cleanup, c.error) && ok;
    ok = bind_symbol(h, "curl_easy_strerror", c.easy_strerror, c.error) && ok;
    if (ok && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "libcurl cannot start";
    if (!c.error.empty()) log::error(log::ch::http, "{}: nothing can be downloaded", c.error);
    return c;
  }();
  if (!lib.error.empty()) {
    if (why) *why = lib.error;
    return nullptr;
  }
  return &lib;
}

struct Transfer {
  const Limits* limits = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::string body;
  bool body_too_large = false;
  bool wire_too_large = false;
};

size_t write_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
  if (t->body.size() + bytes > t->limits->max_body_bytes) {
    t->body_too_large = true;
    return 0;  // anything but `bytes` aborts the transfer
  }
  t->body.append(data, bytes);
  return bytes;
}

int progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // dlnow counts the bytes as received, before any content decoding.
  if (dlnow > 0 && size_t(dlnow) > t->limits->max_compressed_bytes) {
    t->wire_too_large = true;
    return 1;
  }
  return t->cancel && t->cancel->load() ? 1 : 0;  // non-zero aborts the transfer
}

long ms(std::chrono::milliseconds d) { return long(std::max<int64_t>(1, d.count())); }

}  // namespace

std::string host_of(std::string_view url) {
  auto p = url.find("://");
  if (p == std::string_view::npos) return "(no host)";
  url.remove_prefix(p + 3);
  return std::string(url.substr(0, url.find_first_of("/?#")));
}

Response get_once(const Request& req, const std::atomic<bool>* cancel) {
  Response r;
  r.attempts = 1;
  const CurlLibrary* lib = curl_library(&r.error);
  if (!lib) return r;  // not retryable: the library will not appear by itself
  auto timeout = req.limits.attempt_timeout;
  if (req.deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*req.deadline - Clock::now());
    if (left.count() <= 0) {
      r.error = "the time for this download ran out";
      return r;
    }
    timeout = std::min(timeout, left);
  }
  CURL* curl = lib->easy_init();
  if (!curl) {
    r.error = "cannot start an HTTP request";
    return r;
  }
  Transfer t;
  t.limits = &req.limits;
  t.cancel = cancel;
  char errbuf[CURL_ERROR_SIZE] = {0};
  lib->easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  // Only the web's two protocols, on the first request and on every redirect.
  lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(curl, CURLOPT_MAXREDIRS, req.limits.max_redirects);
  lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms(timeout));
  lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms(std::min(req.limits.connect_timeout, timeout)));
  lib->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, req.limits.low_speed_bytes_per_second);
  lib->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(req.limits.low_speed_time.count()));
  lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(req.limits.max_compressed_bytes));
  lib->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (!req.user_agent.empty()) lib->easy_setopt(curl, CURLOPT_USERAGENT, req.user_agent.c_str());
  lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
  lib->easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  const CURLcode rc = lib->easy_perform(curl);
  lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  lib->easy_cleanup(curl);

  if (t.body_too_large) {
    r.error = "the answer is larger than " + std::to_string(req.limits.max_body_bytes) + " bytes";
  } else if (t.wire_too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    r.error = "the answer is larger than " + std::to_string(req.limits.max_compressed_bytes) + " bytes as sent";
  } else if (rc != CURLE_OK) {
    r.error = errbuf[0] ? errbuf : lib->easy_strerror(rc);
    if (rc == CURLE_OPERATION_TIMEDOUT) r.error += " (timed out or too slow)";
    // A bad address, a forbidden protocol or redirect, a cancel or a bad encoding stays so.
    r.retryable = rc != CURLE_UNSUPPORTED_PROTOCOL && rc != CURLE_URL_MALFORMAT && rc != CURLE_ABORTED_BY_CALLBACK &&
                  rc != CURLE_TOO_MANY_REDIRECTS && rc != CURLE_BAD_CONTENT_ENCODING && rc != CURLE_WRITE_ERROR;
  } else if (r.status >= 400) {
    r.error = "HTTP " + std::to_string(r.status);
    // A missing or forbidden sheet stays so; a busy or failing server may recover.
    r.retryable = r.status >= 500 || r.status == 408 || r.status == 429;
  } else {
    r.ok = true;
    r.body = std::move(t.body);
    if (r.body.compare(0, 3, "\xEF\xBB\xBF") == 0) r.body.erase(0, 3);
  }
  return r;
}

Response get_blocking(const Request& req, const std::atomic<bool>* cancel,
                      const std::function<bool(std::chrono::milliseconds)>& cancel_wait) {
  const int attempts = std::max(1, req.retry.max_attempts);
  auto delay = req.retry.first_delay;
  for (int attempt = 1;; ++attempt) {
    Response r = get_once(req, cancel);
    r.attempts = attempt;
    if (r.ok || !r.retryable || attempt >= attempts || (cancel && cancel->load())) return r;
    if (req.deadline && Clock::now() + delay >= *req.deadline) {
      r.error += "; no time is left for another attempt";
      return r;
    }
    log::warn(log::ch::http, "{}: attempt {}/{} failed: {}; trying again in {} ms", host_of(req.url), attempt,
              attempts, r.error, delay.count());
    if (cancel_wait) {
      if (cancel_wait(delay)) return r;
    } else {
      std::this_thread::sleep_for(delay);
    }
    delay = std::min(delay * 2, req.retry.max_delay);
  }
}

Client::Client() = default;

Client::~Client() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
  }
  shared_->cv.notify_all();
  for (auto& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

size_t Client::running() const {
  size_t n = 0;
  for (auto& w : workers_)
    if (!w.done->load()) ++n;
  return n;
}

void Client::reap_finished() {
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load()) return false;
    if (w.thread.joinable()) w.thread.join();
    return true;
  });
}

void Client::get(Request request, Callback on_done) {
  reap_finished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<int> alive = alive_;
  auto shared = shared_;
  // Outstanding until the result has been posted (or dropped): a headless run waits for it.
  MainThreadQueue::instance().work_started();
  std::thread t([shared, alive, done, request = std::move(request), on_done = std::move(on_done)] {
    auto wait = [&](std::chrono::milliseconds d) {
      std::unique_lock lock(shared->mutex);
      return shared->cv.wait_for(lock, d, [&] { return shared->cancelled.load(); });
    };
    Response r = get_blocking(request, &shared->cancelled, wait);
    if (!shared->cancelled) {
      post_to_main([alive, on_done, r = std::move(r)] {
        if (!alive.expired() && on_done) on_done(r);
      });
    }
    done->store(true);
    MainThreadQueue::instance().work_finished();
  });
  workers_.push_back({std::move(t), done});
}

}  // namespace engine::http
