/*
 * Builds the settings by laying JSON files over the defaults: load applies the shipped file, then
 * the override, so the later file wins key by key. apply_file reads the bytes and apply_text
 * parses them, fills a copy of the object and replaces the original at the end, so a text that
 * cannot be parsed changes nothing. Text settings are found through kTextKeys, which gives the
 * member to write and the form to expect; settings of other types have their own branches in
 * apply_text. A new text setting therefore needs a member and a table row, or its key is reported
 * as unknown.
 */
#include "game/data/app_settings.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace game {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What a text setting must look like; a value of another form is reported (by key only: the
// values of ad ids and keys stay out of the log) and still taken, since the maker may know better.
enum class Form { Plain, Url, Host, Mail, AdUnitId, AttributionKey, AttributionKeyOrEmpty, SheetUrl, SdkKey, Sink };

// The member pointer lets one piece of code in apply_text write any text setting. key must equal
// the JSON key exactly, case included.
struct TextKey {
  std::string_view key;
  std::string AppSettings::*member;
  Form form;
};

constexpr TextKey kTextKeys[] = {
    {"SHEET_URL", &AppSettings::SHEET_URL, Form::SheetUrl},
    {"BUNDLE", &AppSettings::BUNDLE, Form::Plain},
    {"DOMAIN", &AppSettings::DOMAIN, Form::Host},
    {"MAIL_ADDRESS", &AppSettings::MAIL_ADDRESS, Form::Mail},
    {"iOS_STORE_URL", &AppSettings::iOS_STORE_URL, Form::Url},
    {"ANDROID_STORE_URL", &AppSettings::ANDROID_STORE_URL, Form::Url},
    {"DEVELOPPER_iOS_URL", &AppSettings::DEVELOPPER_iOS_URL, Form::Url},
    {"DEVELOPPER_ANDROID_URL", &AppSettings::DEVELOPPER_ANDROID_URL, Form::Url},
    {"LINE_URL", &AppSettings::LINE_URL, Form::Url},
    {"TWITTER_URL", &AppSettings::TWITTER_URL, Form::Url},
    {"PRIVASY_URL", &AppSettings::PRIVASY_URL, Form::Url},
    {"REWARD_iOS_ID", &AppSettings::REWARD_iOS_ID, Form::AdUnitId},
    {"REWARD_ANDROID_ID", &AppSettings::REWARD_ANDROID_ID, Form::AdUnitId},
    {"INTERSTITIAL_iOS_ID", &AppSettings::INTERSTITIAL_iOS_ID, Form::AdUnitId},
    {"INTERSTITIAL_ANDROID_ID", &AppSettings::INTERSTITIAL_ANDROID_ID, Form::AdUnitId},
    {"BANNER_iOS_ID", &AppSettings::BANNER_iOS_ID, Form::AdUnitId},
    {"BANNER_ANDROID_ID", &AppSettings::BANNER_ANDROID_ID, Form::AdUnitId},
    {"RECTANGLE_iOS_ID", &AppSettings::RECTANGLE_iOS_ID, Form::AdUnitId},
    {"RECTANGLE_ANDROID_ID", &AppSettings::RECTANGLE_ANDROID_ID, Form::AdUnitId},
    {"ATTRIBUTION_iOS_KEY", &AppSettings::ATTRIBUTION_iOS_KEY, Form::AttributionKey},
    {"ATTRIBUTION_ANDROID_KEY", &AppSettings::ATTRIBUTION_ANDROID_KEY, Form::AttributionKeyOrEmpty},
    {"SDK_KEY", &AppSettings::SDK_KEY, Form::SdkKey},
    {"ANALYTICS_SINK", &AppSettings::ANALYTICS_SINK, Form::Sink},
};

// True for an empty string, so callers check the length as well. The predicate is a plain function
// pointer, which a lambda converts to only when it captures nothing.
bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }

bool has_form(std::string_view v, Form form) {
  auto url = [](std::string_view s) { return s.starts_with("https://") || s.starts_with("http://"); };
  switch (form) {
    case Form::Plain: return true;
    case Form::Url: return url(v);
    case Form::SheetUrl: return url(v) && v.ends_with("tqx=out:csv&sheet=");
    case Form::Host: {
      // Empty (no server), a host with an optional port, or a development server with its scheme.
      if (v.starts_with("http://")) v.remove_prefix(7);
      else if (v.starts_with("https://")) v.remove_prefix(8);
      // Once a scheme is cut off no slash may be left, so a host with a path fails, as does one
      // with a slash at the end. Only the local view v was shortened, not the caller's text.
      return v.find('/') == std::string_view::npos && v.find(' ') == std::string_view::npos;
    }
    case Form::SdkKey:
      return v.size() == 86 && all_of(v, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
             });
    case Form::Sink: return v.empty() || v == "jsonl";
    case Form::Mail: {
      const auto at = v.find('@');
      // The first "@" needs text on both sides: "a@b" gives at = 1 and 2 < 3, which passes, while
      // "a@" gives 2 < 2 and fails.
      return at != std::string_view::npos && at > 0 && at + 1 < v.size();
    }
    case Form::AdUnitId:
      return v.size() == 16 && all_of(v, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    case Form::AttributionKey:
      return v.size() == 32 && all_of(v, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
    case Form::AttributionKeyOrEmpty: return v.empty() || has_form(v, Form::AttributionKey);
  }
  return true;
}

// Completes the warning "should be ..." in apply_text, so the wording must be kept in step with
// the tests in has_form.
std::string_view form_text(Form form) {
  switch (form) {
    case Form::Url: return "an http(s) address";
    case Form::SheetUrl: return "an http(s) address ending in \"tqx=out:csv&sheet=\"";
    case Form::Host: return "a host name (a port may follow), or empty";
    case Form::SdkKey: return "86 letters, digits, \"-\" or \"_\"";
    case Form::Sink: return "\"\" or \"jsonl\"";
    case Form::Mail: return "a mail address";
    case Form::AdUnitId: return "16 lowercase hex digits";
    case Form::AttributionKey: return "32 upper-case letters and digits";
    case Form::AttributionKeyOrEmpty: return "empty, or 32 upper-case letters and digits";
    case Form::Plain: break;
  }
  return "text";
}

// Line and column (both from 1) of a byte position (from 1, as the JSON reader reports it).
std::pair<size_t, size_t> line_column(std::string_view text, size_t byte) {
  const size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  size_t line = 1, col = 1;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

template <typename E>
bool read_load_type(const json& v, E& out) {
  // Stays -1 when nothing matches, and out is then left alone. The names are case-sensitive, and
  // 1.0 is refused because the reader holds it as a floating-point number.
  int n = -1;
  if (v.is_string() && v == "Remote") n = 0;
  else if (v.is_string() && v == "Local") n = 1;
  else if (v.is_number_integer() && (v == 0 || v == 1)) n = v.get<int>();
  if (n < 0) return false;
  out = n == 0 ? E::Remote : E::Local;
  return true;
}

// A number within [lo, hi] (whole for integer settings).
template <typename N>
bool read_number(const json& v, N lo, N hi, N& out) {
  if (!v.is_number()) return false;
  if constexpr (std::is_integral_v<N>) {
    // A whole setting written as 5.0 is refused. lo, hi and out must share one type, since N is
    // deduced from all three, so a bound for a long setting is written 1024L and not 1024.
    if (!v.is_number_integer()) return false;
    const auto n = v.get<int64_t>();
    if (n < int64_t(lo) || n > int64_t(hi)) return false;
    out = N(n);
  } else {
    const double d = v.get<double>();
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(d >= lo && d <= hi)) return false;
    out = N(d);
  }
  return true;
}

}  // namespace

fs::path AppSettings::default_data_folder() {
  engine::set_app_folder_name(std::string(kDataFolderName));
  return engine::default_data_folder();
}

fs::path AppSettings::shipped_file() { return engine::content_folder() / "settings" / "app.json"; }
fs::path AppSettings::override_file(const fs::path& data_folder) { return data_folder / "settings.json"; }

AppSettings AppSettings::load(const fs::path& shipped, const fs::path& data_folder) {
  AppSettings s;
  s.apply_file(shipped);
  // Joining the file name to an empty path would name a file in the working folder, so no data
  // folder means no override. The error_code form of exists keeps an unreadable folder from
  // throwing.
  if (!data_folder.empty()) {
    const fs::path over = override_file(data_folder);
    std::error_code ec;
    if (fs::exists(over, ec)) s.apply_file(over);
  }
  return s;
}

bool AppSettings::apply_file(const fs::path& file) {
  // Binary mode keeps the bytes as they are on disk, so that the line and column reported for a
  // fault match the file.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    engine::log::error("settings", "settings file {} cannot be read; the settings keep their values", file.string());
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return apply_text(ss.str(), file.string());
}

bool AppSettings::apply_text(std::string_view text, const std::string& source) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    auto [line, col] = line_column(text, e.byte);
    // The reader's own message names the token; drop its "[json.exception...]" prefix.
    std::string why = e.what();
    if (auto p = why.find("] "); p != std::string::npos) why = why.substr(p + 2);
    if (why.starts_with("parse error")) {  // its place is ours to say
      if (auto p = why.find(": "); p != std::string::npos) why = why.substr(p + 2);
    }
    engine::log::error("settings", "settings file {} is malformed at line {}, column {}: {}; the settings keep their values",
                       source, line, col, why);
    return false;
  } catch (const json::exception& e) {
    // A number beyond what a double holds, and the like: read, but not usable.
    engine::log::error("settings", "settings file {} cannot be used: {}; the settings keep their values", source, e.what());
    return false;
  }
  if (!j.is_object()) {
    engine::log::error("settings", "settings file {} must hold one JSON object; the settings keep their values", source);
    return false;
  }

  AppSettings next = *this;  // applied whole: a bad value is skipped, the rest still counts
  std::vector<std::string> applied;
  for (auto& [key, v] : j.items()) {
    if (key.starts_with("_")) continue;  // "_comment" and the like
    bool known = true, ok = true;
    if (key == "isHintLoadType") ok = read_load_type(v, next.isHintLoadType);
    else if (key == "isSerifLoadType") ok = read_load_type(v, next.isSerifLoadType);
    else if (key == "isSetupLoadType") ok = read_load_type(v, next.isSetupLoadType);
    else if (key == "SHEET_MAX_BYTES") ok = read_number(v, 1024L, 64L * 1024 * 1024, next.SHEET_MAX_BYTES);
    else if (key == "SHEET_ROW_LIMIT_FACTOR") ok = read_number(v, 1L, 1000L, next.SHEET_ROW_LIMIT_FACTOR);
    else if (key == "FIRST_START_BUDGET_SECONDS") ok = read_number(v, 1.0, 600.0, next.FIRST_START_BUDGET_SECONDS);
    else if (key == "LINK_HOSTS") {
      // The elements are checked first because the conversion throws on one that is not a string,
      // and the try block above does not cover this code. The list replaces the earlier one whole,
      // so an override must repeat the hosts it wants to keep; SHARE_URLS works the same way.
      ok = v.is_array() && std::all_of(v.begin(), v.end(), [](const json& h) { return h.is_string(); });
      if (ok) next.LINK_HOSTS = v.get<std::vector<std::string>>();
    } else if (key == "SHARE_URLS") {
      ok = v.is_object() && std::all_of(v.begin(), v.end(), [](const json& u) { return u.is_string(); });
      if (ok) next.SHARE_URLS = v.get<std::map<std::string, std::string>>();
    } else if (key == "APPLY_CHECK") {
      ok = v.is_boolean();
      if (ok) next.APPLY_CHECK = v.get<bool>();
    } else {
      auto it = std::find_if(std::begin(kTextKeys), std::end(kTextKeys), [&name = key](const TextKey& k) { return k.key == name; });
      if (it == std::end(kTextKeys)) {
        known = false;
      } else if (!v.is_string()) {
        ok = false;
      } else {
        const std::string value = v.get<std::string>();
        if (!has_form(value, it->form))
          engine::log::warn("settings", "settings file {}: \"{}\" should be {}", source, key, form_text(it->form));
        next.*(it->member) = value;
      }
    }
    if (!known) {
      engine::log::warn("settings", "settings file {}: unknown key \"{}\" ignored", source, key);
    } else if (!ok) {
      // Chooses only the wording of the error. A key of a new type added above needs its own case
      // here, or the message will ask for a text.
      const bool load_type = key.starts_with("is") && key.ends_with("LoadType");
      const bool number = key == "SHEET_MAX_BYTES" || key == "SHEET_ROW_LIMIT_FACTOR" || key == "FIRST_START_BUDGET_SECONDS";
      engine::log::error("settings", "settings file {}: \"{}\" must be {}; it keeps its value", source, key,
                         load_type ? "\"Remote\" or \"Local\""
                         : key == "APPLY_CHECK" ? "true or false"
                         : key == "LINK_HOSTS" ? "a list of host names"
                         : key == "SHARE_URLS" ? "an object of addresses by service"
                         : number ? "a number in its range"
                                  : "a text");
    } else {
      applied.push_back(key);
    }
  }
  *this = std::move(next);
  std::string names;
  for (auto& k : applied) names += (names.empty() ? "" : ", ") + k;
  engine::log::info("settings", "settings from {}: {}", source, names.empty() ? "(none)" : names);
  // True means that the text was a JSON object, not that each value in it was accepted.
  return true;
}

// Built with the defaults at the first call. load does not touch this object, so its result has to
// be assigned here to take effect.
AppSettings& AppSettings::current() {
  static AppSettings s;
  return s;
}

}  // namespace game
