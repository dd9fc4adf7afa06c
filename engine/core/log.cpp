#include "engine/core/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace engine::log {
namespace {

std::atomic<bool> g_enabled{kDevelopmentBuild};
std::atomic<bool> g_capture{false};

struct Capture {
  std::mutex mutex;
  std::deque<std::string> lines;
  static constexpr size_t kMax = 20000;
};
Capture& capture() {
  static Capture c;
  return c;
}

void push_captured(std::string line) {
  auto& c = capture();
  std::lock_guard lock(c.mutex);
  c.lines.push_back(std::move(line));
  if (c.lines.size() > Capture::kMax) c.lines.pop_front();
}

// Sink that keeps message text for tests.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (g_capture) push_captured(std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::shared_ptr<spdlog::sinks::sink> console = [] {
    auto c = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    c->set_level(g_enabled ? spdlog::level::trace : spdlog::level::off);
    return c;
  }();
  std::shared_ptr<spdlog::sinks::sink> cap = std::make_shared<CaptureSink>();
};
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void set_enabled(bool on) {
  g_enabled = on;
  // Captured lines keep flowing while the console stays quiet.
  registry().console->set_level(on ? spdlog::level::trace : spdlog::level::off);
}
bool enabled() { return g_enabled; }
bool active() { return g_enabled || g_capture; }

spdlog::logger& channel(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(name);
  if (it != r.loggers.end()) return *it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), spdlog::sinks_init_list{r.console, r.cap});
  logger->set_pattern("[%n] %v");
  logger->set_level(spdlog::level::trace);
  r.loggers.emplace(std::string(name), logger);
  return *logger;
}

void error_line(std::string_view ch, const std::string& text) {
  if (g_enabled) {
    channel(ch).error("{}", text);
  } else {
    std::fprintf(stderr, "[%.*s] error: %s\n", int(ch.size()), ch.data(), text.c_str());
    if (g_capture) channel(ch).error("{}", text);  // reaches the capture sink only
  }
}

void set_capture(bool on) { g_capture = on; }
std::vector<std::string> captured() {
  auto& c = capture();
  std::lock_guard lock(c.mutex);
  return {c.lines.begin(), c.lines.end()};
}
void clear_captured() {
  auto& c = capture();
  std::lock_guard lock(c.mutex);
  c.lines.clear();
}
bool captured_contains(std::string_view needle) {
  auto& c = capture();
  std::lock_guard lock(c.mutex);
  for (auto& l : c.lines)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace engine::log
