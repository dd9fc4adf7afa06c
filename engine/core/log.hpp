#pragma once
// The debug log: spdlog loggers by channel ("scene", "script", "dialogue", "sql", "http", "audio",
// "render", "game"). Off unless switched on (development builds switch it on at boot; tests and
// walkthroughs switch it on to read lines). A capture buffer keeps recent lines for tests and
// walkthrough "expect log" steps. Thread-safe.
#include <spdlog/spdlog.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

// Whether this binary is a development build (the debug log is on from the start).
constexpr bool kDevelopmentBuild =
#ifdef MZ_DEV_BUILD
    true;
#else
    false;
#endif

void set_enabled(bool on);
bool enabled();
// True when lines are written anywhere: the debug log is on, or lines are being captured.
bool active();

// Logger of a channel; created on first use. Never null.
spdlog::logger& channel(std::string_view name);

// Lines written while capture is on (message text only, without level or time).
void set_capture(bool on);
std::vector<std::string> captured();
void clear_captured();
// True when a captured line contains `needle`.
bool captured_contains(std::string_view needle);

template <typename... Args>
void info(std::string_view ch, fmt::format_string<Args...> f, Args&&... args) {
  if (active()) channel(ch).info(f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view ch, fmt::format_string<Args...> f, Args&&... args) {
  if (active()) channel(ch).warn(f, std::forward<Args>(args)...);
}
// Errors are always written to stderr, whether or not the debug log is on: they name broken
// content or misuse that a maintainer must see.
void error_line(std::string_view ch, const std::string& text);
template <typename... Args>
void error(std::string_view ch, fmt::format_string<Args...> f, Args&&... args) {
  error_line(ch, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace engine::log
