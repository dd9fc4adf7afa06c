#pragma once
// The preference store: typed key-value settings that outlive a run (int, float, text).
// Getters with a default never fail. Changes stay in memory until save(), which writes the
// whole store atomically (temporary file, then rename) to "prefs.json" in the data folder.
// A damaged file is reported, kept aside as "prefs.json.damaged", and the store starts from
// defaults. Main thread only.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  // The store of this run (its folder is set by set_folder; until then it is memory-only).
  static Prefs& instance();

  // Loads the store from `folder`/prefs.json (creating the folder when missing).
  void set_folder(const std::filesystem::path& folder);
  const std::filesystem::path& folder() const { return folder_; }

  int get_int(const std::string& key, int def = 0) const;
  float get_float(const std::string& key, float def = 0.f) const;
  std::string get_string(const std::string& key, const std::string& def = "") const;
  bool has_key(const std::string& key) const;

  void set_int(const std::string& key, int v);
  void set_float(const std::string& key, float v);
  void set_string(const std::string& key, const std::string& v);
  void delete_key(const std::string& key);
  void delete_all();

  // Sets the preference file aside as "prefs.json.damaged" (logged with `why`) and starts from
  // defaults: for a file that reads but holds a value the app cannot use.
  void set_aside_damaged(const std::string& why);

  // Writes the store now. Returns false (and logs) when the folder cannot be written.
  bool save();
  bool dirty() const { return dirty_; }

  // Drops everything in memory and forgets the folder (tests).
  void reset();

 private:
  std::filesystem::path folder_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
};

// The app's data folder when none is given: $XDG_DATA_HOME/<app_folder>, else
// ~/.local/share/<app_folder>, else <app_folder>-data in the working folder. The app names its
// folder once at start-up (set_app_folder_name); until then it is "app".
std::filesystem::path default_data_folder();
void set_app_folder_name(std::string name);
const std::string& app_folder_name();

}  // namespace engine
