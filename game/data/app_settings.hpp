#pragma once
// AppSettings: the app-wide settings that MainController holds for every other part of the game
// (load types of the sheets, the maker's ad unit ids, attribution keys, host and addresses,
// the app's version and share text).
//
// The maker's values come from content/settings/app.json, shipped with the game. A file
// "settings.json" in the data folder, when present, overrides any of them (development and
// tests use it for the load types and the remote sheet address). A malformed file is reported
// with its path and the line and column of the fault, and changes nothing; a value of the wrong
// type is reported with its file and key and keeps the value it had. Ad unit ids and
// attribution keys are never written to the log.
//
// Main thread only. `current()` is the settings of this run, loaded by MainController.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// Where a kind of sheet comes from: the remote spreadsheet export, or the resource bundle.
enum class HintLoadType { Remote = 0, Local = 1 };
enum class SerifLoadType { Remote = 0, Local = 1 };
enum class SetupLoadType { Remote = 0, Local = 1 };

class AppSettings {
 public:
  // Fixed values of this build.
  static constexpr std::string_view VERSION = "1.0.7";
  static constexpr std::string_view APPNAME = "morvel";
  static constexpr std::string_view SNSMESSAGE = "脱出ゲーム\nミナモ坂\nアプリURL = ";
  // The game's folder under the user's data folder (when no --data-dir is given).
  static constexpr std::string_view kDataFolderName = "minamozaka";
  // The log file in the data folder (rotated by size: minamozaka.1.log, ...).
  static constexpr std::string_view kLogFileName = "minamozaka.log";
  // The data folder of the game when none is given ($XDG_DATA_HOME/minamozaka, ...).
  static std::filesystem::path default_data_folder();

  HintLoadType isHintLoadType = HintLoadType::Local;
  SerifLoadType isSerifLoadType = SerifLoadType::Local;
  SetupLoadType isSetupLoadType = SetupLoadType::Local;

  // Set to true by the settings server's answer; suppresses banners, rectangle banners, the
  // start-up interstitial and in-house ads.
  bool APPLY_CHECK = false;

  // Bounds of the remote sheets: the most bytes one sheet may have (on the wire and unpacked),
  // how many times the bundled sheet's row count a remote sheet may hold, and the wall-clock
  // seconds the whole first start may spend on remote sheets before it seeds from the bundle.
  long SHEET_MAX_BYTES = 4 * 1024 * 1024;
  long SHEET_ROW_LIMIT_FACTOR = 10;
  double FIRST_START_BUDGET_SECONDS = 15;

  // The spreadsheet's CSV export address, ending in "tqx=out:csv&sheet="; the sheet name is
  // appended unchanged.
  std::string SHEET_URL;

  std::string BUNDLE;        // the app's package identifier
  // Host of the in-house ads and settings server (a port may follow). Empty: there is none, and
  // the start-up asks nothing. A development server on this machine may be given with its
  // scheme ("http://127.0.0.1:8765"); plain http is used for loopback hosts only.
  std::string DOMAIN;
  std::string MAIL_ADDRESS;  // contact mail address
  std::string iOS_STORE_URL, ANDROID_STORE_URL;
  std::string DEVELOPPER_iOS_URL, DEVELOPPER_ANDROID_URL;
  std::string LINE_URL, TWITTER_URL;
  std::string PRIVASY_URL;
  // The hosts an outward https link may go to (the maker's pages, the store, the social and
  // messenger pages); every other address is refused by the link gate. mailto: goes to
  // MAIL_ADDRESS only.
  std::vector<std::string> LINK_HOSTS;
  // Share pages by service ("line", "twitter"): an https address in which "{text}" stands for the
  // share text, percent-encoded. A service without one shares through the clipboard only.
  std::map<std::string, std::string> SHARE_URLS;

  // Ad unit ids: 16 lowercase hex digits each, one per platform and format.
  std::string REWARD_iOS_ID, REWARD_ANDROID_ID;
  std::string INTERSTITIAL_iOS_ID, INTERSTITIAL_ANDROID_ID;
  std::string BANNER_iOS_ID, BANNER_ANDROID_ID;
  std::string RECTANGLE_iOS_ID, RECTANGLE_ANDROID_ID;
  // Install-attribution keys: 32 upper-case letters and digits; the Android one is empty.
  std::string ATTRIBUTION_iOS_KEY, ATTRIBUTION_ANDROID_KEY;
  // The ad-mediation SDK key (86 letters, digits, "-" and "_"); never logged.
  std::string SDK_KEY;
  // Where the analytics hook also writes its events: "" (the log only) or "jsonl" (a JSON-lines
  // file "analytics.jsonl" in the data folder, for a maintainer to read).
  std::string ANALYTICS_SINK;

  // The value of this build's platform (chosen at build time: iOS on Apple builds, Android on
  // every other build, the desktop included).
  static constexpr bool kIsIOS =
#if defined(__APPLE__)
      true;
#else
      false;
#endif
  const std::string& reward_unit_id() const { return kIsIOS ? REWARD_iOS_ID : REWARD_ANDROID_ID; }
  const std::string& interstitial_unit_id() const { return kIsIOS ? INTERSTITIAL_iOS_ID : INTERSTITIAL_ANDROID_ID; }
  const std::string& banner_unit_id() const { return kIsIOS ? BANNER_iOS_ID : BANNER_ANDROID_ID; }
  const std::string& rectangle_unit_id() const { return kIsIOS ? RECTANGLE_iOS_ID : RECTANGLE_ANDROID_ID; }
  const std::string& attribution_key() const { return kIsIOS ? ATTRIBUTION_iOS_KEY : ATTRIBUTION_ANDROID_KEY; }
  const std::string& store_url() const { return kIsIOS ? iOS_STORE_URL : ANDROID_STORE_URL; }

  // The shipped settings file: content/settings/app.json.
  static std::filesystem::path shipped_file();
  // The development override in a data folder: settings.json.
  static std::filesystem::path override_file(const std::filesystem::path& data_folder);

  // The shipped file, then the data folder's override when it exists.
  static AppSettings load(const std::filesystem::path& shipped, const std::filesystem::path& data_folder);

  // Applies one settings file (or text) over the current values. False when the file cannot be
  // read or is not a JSON object (logged, nothing changed); a bad value is logged and skipped.
  bool apply_file(const std::filesystem::path& file);
  bool apply_text(std::string_view text, const std::string& source);

  // The settings of this run.
  static AppSettings& current();
};

// The sound shortcuts of MainController: operation name and the sound effect it plays once.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSoundShortcuts = {{
    {"PlaySE_UI_btn", "up"},
    {"PlaySE_mokuzai_btn", "hako_open2"},
    {"PlaySE_mokuzai_open", "hako_open"},
    {"PlaySE_panel_btn", "pura_btn"},
    {"PlaySE_tetu_btn", "pura_btn"},
    {"PlaySE_Move_btn", "move"},
    {"PlaySE_UI_keybord", "keyboard1"},
    {"PlaySE_UI_faild", "stage10_err"},
}};

}  // namespace game
