/*
 * Routes log lines from named channels to the console, an in-memory capture and an optional file.
 * Loggers are made on first use and share one fan-out sink, whose members each apply their own
 * level. The switches are atomics, while one mutex guards the registry's maps and file pointer and
 * another guards the captured lines.
 */
#include "engine/core/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace engine::log {
namespace {

std::atomic<bool> g_enabled{kDevelopmentBuild};
std::atomic<bool> g_capture{false};
std::atomic<bool> g_file{false};
std::atomic<bool> g_quiet{false};

struct Capture {
  std::mutex mutex;
  std::deque<std::string> lines;
  static constexpr size_t kMax = 20000;
};
Capture& capture() {
  static Capture c;
  return c;
}

// Drops the oldest line once there are more than kMax, so a long run keeps the latest 20000.
void push_captured(std::string line) {
  auto& c = capture();
  std::lock_guard lock(c.mutex);
  c.lines.push_back(std::move(line));
  if (c.lines.size() > Capture::kMax) c.lines.pop_front();
}

// Sink that keeps message text for tests.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  // The payload is only a view into the message, so it is copied. It is the bare text, without
  // channel or level.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (g_capture) push_captured(std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

// Quiet wins over enabled and hides even errors, but only on the console; capture and file are
// unaffected.
spdlog::level::level_enum console_level() {
  if (g_quiet) return spdlog::level::off;
  return g_enabled ? spdlog::level::trace : spdlog::level::err;
}

// Every logger writes into one fan-out sink; the file sink joins it when the file opens, so
// loggers made before that reach the file too. Each sink filters by its own level.
struct Registry {
  // Guards loggers, warned_unknown and file. It is not recursive, so nothing may call channel()
  // while holding it.
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::set<std::string, std::less<>> warned_unknown;
  std::shared_ptr<spdlog::sinks::sink> console = [] {
    auto c = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    c->set_pattern("[%n] %l: %v");
    c->set_level(console_level());
    return c;
  }();
  std::shared_ptr<spdlog::sinks::sink> cap = std::make_shared<CaptureSink>();
  // Null while no log file is open.
  std::shared_ptr<spdlog::sinks::sink> file;
  // Must stay declared after console and cap: members are initialized in declaration order and
  // this initializer reads both.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> fanout = [this] {
    auto d = std::make_shared<spdlog::sinks::dist_sink_mt>();
    d->add_sink(console);
    d->add_sink(cap);
    return d;
  }();
};
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

bool is_known_channel(std::string_view name) {
  return std::find(std::begin(ch::all), std::end(ch::all), name) != std::end(ch::all);
}

void set_enabled(bool on) {
  g_enabled = on;
  // Captured lines keep flowing while the console shows errors only.
  registry().console->set_level(console_level());
}
bool enabled() { return g_enabled; }
void set_console_quiet(bool quiet) {
  g_quiet = quiet;
  registry().console->set_level(console_level());
}
// True when something beyond the console's errors wants lines.
bool active() { return g_enabled || g_capture || g_file; }

bool open_file(const std::filesystem::path& folder, std::string_view name, size_t max_bytes, size_t keep) {
  auto& r = registry();
  // Detaches any earlier file first, so lines never go to two files. If opening then fails, no
  // file is left open.
  close_file();
  std::shared_ptr<spdlog::sinks::sink> file;
  try {
    // With an error code this call does not throw; a folder that could not be made shows up when
    // the sink opens its file.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / std::string(name)).string(),
                                                                   std::max<size_t>(max_bytes, 1), keep);
  } catch (const std::exception& e) {
    // Runs without the registry lock, which channel() takes inside error_line.
    error_line(ch::game, std::string("cannot open the log file in ") + folder.string() + ": " + e.what());
    return false;
  }
  file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%n] %l: %v");
  // Trace and debug lines do not reach the file.
  file->set_level(spdlog::level::info);
  {
    std::lock_guard lock(r.mutex);
    r.file = file;
  }
  r.fanout->add_sink(file);
  g_file = true;
  return true;
}

void close_file() {
  auto& r = registry();
  std::shared_ptr<spdlog::sinks::sink> file;
  {
    std::lock_guard lock(r.mutex);
    // Taking the pointer out under the lock leaves the registry without a file; the flush and
    // removal then work on the local copy. With no file open the function ends early.
    file.swap(r.file);
  }
  g_file = false;
  if (!file) return;
  file->flush();
  r.fanout->remove_sink(file);
}

void flush() { registry().fanout->flush(); }

spdlog::logger& channel(std::string_view name) {
  auto& r = registry();
  bool unknown = false;
  spdlog::logger* made = nullptr;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(name);
    if (it != r.loggers.end()) return *it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(name), r.fanout);
    // Lets everything through, leaving the filtering to the sinks.
    logger->set_level(spdlog::level::trace);
    // Warnings and errors are flushed at once, so they are less likely to be lost in a crash.
    logger->flush_on(spdlog::level::warn);
    made = logger.get();
    r.loggers.emplace(std::string(name), logger);
    // The insert succeeds only the first time, so an unknown name is reported once.
    unknown = !is_known_channel(name) && r.warned_unknown.insert(std::string(name)).second;
  }
  // Waits until the lock is released, because this call enters channel() again and takes the same
  // mutex.
  if (unknown) channel(ch::game).warn("log channel \"{}\" is not one of engine::log::ch", name);
  // The registry shares ownership of the logger and never erases it, so the reference stays valid.
  return *made;
}

// Passed as an argument, not as the format, so braces in the text are printed as they are.
void error_line(std::string_view ch, const std::string& text) { channel(ch).error("{}", text); }

void set_capture(bool on) { g_capture = on; }
std::vector<std::string> captured() {
  auto& c = capture();
  std::lock_guard lock(c.mutex);
  // Copied under the lock, so the caller's list does not change as more lines arrive.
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
