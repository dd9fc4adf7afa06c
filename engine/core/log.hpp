#pragma once
// The log: spdlog loggers by channel (the names in `ch` below). Three places a line can go:
// - the console (stderr): every level while the debug log is on (development builds switch it on
//   at boot; tests switch it on to read lines), errors only otherwise;
// - the log file, once open_file() was called (the game opens one in its data folder in every
//   build): info and above, rotated by size, a few old files kept, so a player
//   who reports a bug has the warnings of the last runs to send;
// - a capture buffer that keeps recent lines for tests and walkthrough "expect log" steps.
// Thread-safe.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

// The channels. A line names one of these; a name outside the list still logs, with a one-time
// warning, so a typo shows up instead of opening a channel nobody filters on.
namespace ch {
inline constexpr std::string_view ads = "ads";
inline constexpr std::string_view anim = "anim";
inline constexpr std::string_view audio = "audio";
inline constexpr std::string_view bundle = "bundle";
inline constexpr std::string_view dialogue = "dialogue";
inline constexpr std::string_view game = "game";
inline constexpr std::string_view http = "http";
inline constexpr std::string_view prefs = "prefs";
inline constexpr std::string_view render = "render";
inline constexpr std::string_view scene = "scene";
inline constexpr std::string_view script = "script";
inline constexpr std::string_view settings = "settings";
inline constexpr std::string_view sql = "sql";
inline constexpr std::string_view ui = "ui";
inline constexpr std::string_view web = "web";
inline constexpr std::string_view all[] = {ads,  anim,   audio,  bundle, dialogue, game,     http,
                                           prefs, render, scene, script, settings, sql, ui, web};
}  // namespace ch
bool is_known_channel(std::string_view name);

// Whether this binary is a development build (the debug log is on from the start).
constexpr bool kDevelopmentBuild =
#ifdef MZ_DEV_BUILD
    true;
#else
    false;
#endif

// The debug log: on, the console shows every level; off, errors only.
void set_enabled(bool on);
bool enabled();
// Silences the console completely (fuzzers and benchmarks, which feed broken input on purpose).
void set_console_quiet(bool quiet);
// True when info lines are written anywhere: the debug log is on, a log file is open, or lines
// are being captured.
bool active();

// The log file: `folder`/`name` (e.g. "app.log"), info and above. When it grows past `max_bytes`
// it becomes "app.1.log" (the older ones move up, the oldest of `keep` goes). Returns false (the
// log goes on without a file, an error on the console) when the folder cannot be written.
inline constexpr size_t kFileMaxBytes = 1024 * 1024;
inline constexpr size_t kFilesKept = 3;
bool open_file(const std::filesystem::path& folder, std::string_view name, size_t max_bytes = kFileMaxBytes,
               size_t keep = kFilesKept);
void close_file();
// Writes buffered lines out (the file is flushed on every warning and error anyway).
void flush();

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
// Errors are always written, to the console too, whether or not the debug log is on: they name
// broken content or misuse that a maintainer must see.
void error_line(std::string_view ch, const std::string& text);
template <typename... Args>
void error(std::string_view ch, fmt::format_string<Args...> f, Args&&... args) {
  error_line(ch, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace engine::log
