/*
 * Keeps typed settings in an in-memory map and moves them to and from a JSON file. Loading checks
 * each entry against its type tag and gives up the whole set at the first bad one. Setters touch
 * only the map and mark it changed, so nothing reaches the disk until save(). The data folder
 * helpers at the end share one name, which has to be set before the default path is asked for.
 */
#include "engine/platform/prefs.hpp"

#include "engine/core/log.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

Prefs& Prefs::instance() {
  static Prefs p;
  return p;
}

void Prefs::reset() {
  folder_.clear();
  values_.clear();
  dirty_ = false;
}

// Values set while the store was memory-only are dropped here, so choose the folder before setting
// anything that must last.
void Prefs::set_folder(const fs::path& folder) {
  folder_ = folder;
  values_.clear();
  dirty_ = false;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path file = folder_ / "prefs.json";
  if (!fs::exists(file)) return;

  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // Anything unreadable is set aside rather than overwritten, so nothing is lost for good.
  auto damaged = [&](const std::string& why) { set_aside_damaged(why); };
  // With exceptions off, bad text gives a discarded value instead of a throw; an empty file ends
  // up there too.
  json j = json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return damaged("not a JSON object");
  for (auto& [key, entry] : j.items()) {
    if (!entry.is_object() || !entry.contains("t") || !entry.contains("v") || !entry["t"].is_string())
      return damaged("entry \"" + key + "\" is malformed");
    const std::string t = entry["t"];
    const json& v = entry["v"];
    // The tag decides the stored type: 3.5 tagged "i" counts as damage, while 2 tagged "f" loads
    // as 2.0f.
    if (t == "i" && v.is_number_integer()) values_[key] = v.get<int>();
    else if (t == "f" && v.is_number()) values_[key] = v.get<float>();
    else if (t == "s" && v.is_string()) values_[key] = v.get<std::string>();
    else return damaged("entry \"" + key + "\" has a bad type or value");
  }
}

void Prefs::set_aside_damaged(const std::string& why) {
  // Entries loaded before the bad one go too, so a half-read store is never left behind.
  values_.clear();
  dirty_ = false;
  if (folder_.empty()) {
    log::error(log::ch::prefs, "preferences are damaged ({}); starting from defaults", why);
    return;
  }
  const fs::path file = folder_ / "prefs.json";
  log::error(log::ch::prefs, "preference file {} is damaged ({}); it is kept as prefs.json.damaged and the "
             "preferences start from defaults", file.string(), why);
  std::error_code ec;
  fs::rename(file, folder_ / "prefs.json.damaged", ec);
}

int Prefs::get_int(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  // No conversion between types: a key stored with set_float gives `def` here, although has_key
  // reports it.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return def;
}
float Prefs::get_float(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return def;
}
std::string Prefs::get_string(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}
bool Prefs::has_key(const std::string& key) const { return values_.count(key) != 0; }

void Prefs::set_int(const std::string& key, int v) { values_[key] = v; dirty_ = true; }
void Prefs::set_float(const std::string& key, float v) { values_[key] = v; dirty_ = true; }
void Prefs::set_string(const std::string& key, const std::string& v) { values_[key] = v; dirty_ = true; }
// Deleting an absent key leaves the flag as it was; the |= keeps an earlier change pending.
void Prefs::delete_key(const std::string& key) { dirty_ |= values_.erase(key) != 0; }
void Prefs::delete_all() { values_.clear(); dirty_ = true; }

bool Prefs::save() {
  if (folder_.empty()) return true;  // memory-only store
  json j = json::object();
  for (auto& [k, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) j[k] = {{"t", "i"}, {"v", *i}};
    else if (auto* f = std::get_if<float>(&v)) j[k] = {{"t", "f"}, {"v", *f}};
    else j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // The temporary file sits in the same folder, so the rename stays within one filesystem.
  const fs::path tmp = folder_ / "prefs.json.tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(1);
    // Flushing first brings out buffered write errors, such as a full disk, while the old file is
    // still untouched.
    out.flush();
    if (!out) {
      log::error(log::ch::prefs, "cannot write {}", tmp.string());
      return false;
    }
  }
  fs::rename(tmp, folder_ / "prefs.json", ec);
  if (ec) {
    log::error(log::ch::prefs, "cannot replace {}: {}", (folder_ / "prefs.json").string(), ec.message());
    return false;
  }
  // Reached only after the rename, so a failed save stays marked as changed.
  dirty_ = false;
  return true;
}

namespace {
std::string& folder_name() {
  static std::string name = "app";
  return name;
}
}  // namespace

void set_app_folder_name(std::string name) { folder_name() = std::move(name); }
const std::string& app_folder_name() { return folder_name(); }

fs::path default_data_folder() {
  const std::string& name = folder_name();
  // An empty variable counts as unset. With only HOME=/home/u and the name "app", the result is
  // /home/u/.local/share/app.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / name;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share" / name;
  return fs::current_path() / (name + "-data");
}

}  // namespace engine
